/*
 * Turns Direct3D 9 HLSL text into GLSL 3.30 stages, with the lists of constants, samplers and
 * varyings needed to feed and link them. compileShader looks a text up in a process-wide cache,
 * then on disk, and only then calls compileStage, where glslang makes SPIR-V that crossCompile
 * translates with SPIRV-Cross. The generated main becomes kv_main, so that the linking code can
 * wrap it in a main of its own. Failures are kept in memory but not on disk. A warm-up thread may
 * prepare glslang beforehand, and a real compile first waits for it to end.
 */
#include "platform/gfx/cGfxShaderCompiler.h"

#include "platform/crash/platformCrash.h"
#include "platform/gfx/cGfxConstantTable.h"
#include "platform/gfx/cGfxShader.h"
#include "platform/gfx/cGfxShaderDiskCache.h"
#include "platform/gfx/cGfxVertexDeclaration.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_glsl.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

namespace platform {

namespace {

struct tCompileResult {
    std::shared_ptr<const tShaderStage> stage;  // NULL on failure
    // What compileShader hands to its caller when there is no stage.
    std::string errors;
};

// Holds successes and failures alike for the life of the process. Code objects made from the same
// entry share its stage.
std::unordered_map<std::string, tCompileResult>& compileCache()
{
    static std::unordered_map<std::string, tCompileResult> cache;
    return cache;
}

const cGfxShaderDiskCache& diskCache()
{
    static const cGfxShaderDiskCache cache(cGfxShaderDiskCache::defaultFolder());
    return cache;
}

// Upper case, with the index made explicit: "texcoord" is "TEXCOORD0".
std::string normaliseSemantic(const std::string& semantic)
{
    std::string result;
    for (char c : semantic)
        result += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // splitSemantic relies on a digit at the end, since std::stoul throws on an empty string. An
    // empty semantic becomes "0", which no table knows.
    if (result.empty() || !std::isdigit(static_cast<unsigned char>(result.back())))
        result += '0';
    return result;
}

// Splits "TEXCOORD3" into "TEXCOORD" and 3.
void splitSemantic(const std::string& semantic, std::string& name, uint32_t& index)
{
    size_t digits = semantic.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1])))
        --digits;
    name = semantic.substr(0, digits);
    index = static_cast<uint32_t>(std::stoul(semantic.substr(digits)));
}

// Looks the name up among the usages and asks vertexAttributeLocation for the place: "TEXCOORD3"
// asks for usage TEXCOORD with index 3. A name outside the table gives -1, which crossCompile
// reports as an error.
int inputLocation(const std::string& semantic)
{
    std::string name;
    uint32_t index = 0;
    splitSemantic(semantic, name, index);
    static const std::pair<const char*, uint32_t> usages[] = {
        {"POSITION", D3DDECLUSAGE_POSITION},   {"SV_POSITION", D3DDECLUSAGE_POSITION},
        {"BLENDWEIGHT", D3DDECLUSAGE_BLENDWEIGHT}, {"BLENDINDICES", D3DDECLUSAGE_BLENDINDICES},
        {"NORMAL", D3DDECLUSAGE_NORMAL},       {"TEXCOORD", D3DDECLUSAGE_TEXCOORD},
        {"TANGENT", D3DDECLUSAGE_TANGENT},     {"BINORMAL", D3DDECLUSAGE_BINORMAL},
        {"COLOR", D3DDECLUSAGE_COLOR},
    };
    for (const auto& [usageName, usage] : usages) {
        if (name == usageName)
            return vertexAttributeLocation(usage, index);
    }
    return -1;
}

// The colour target a pixel output writes: COLORn or SV_TARGETn; -1 for any other.
int targetIndex(const std::string& semantic)
{
    std::string name;
    uint32_t index = 0;
    splitSemantic(semantic, name, index);
    // Direct3D 9 has four colour targets, so COLOR3 is the last one taken and COLOR4 gives -1.
    if ((name == "COLOR" || name == "SV_TARGET") && index < 4)
        return static_cast<int>(index);
    return -1;
}

// Builds the text glslang reads before the source: the caller's macros first, then defines that
// turn Direct3D 9 semantics into the SV_ names glslang gives a special meaning.
std::string makePreamble(bool pixel, const D3DXMACRO* defines)
{
    std::string preamble;
    auto defined = [defines](const char* name) {
        for (const D3DXMACRO* macro = defines; macro && macro->Name; ++macro)
            if (std::strcmp(macro->Name, name) == 0)
                return true;
        return false;
    };
    // The list ends at the first entry with a NULL name, and a NULL list is an empty one. A macro
    // without a definition gets an empty body.
    for (const D3DXMACRO* macro = defines; macro && macro->Name; ++macro)
        preamble += std::string("#define ") + macro->Name + " " + (macro->Definition ? macro->Definition : "") + "\n";
    // A semantic's name that the shader's own defines use as a switch (a depth pass compiled
    // with "DEPTH") stays the switch: such a shader cannot name the semantic anyway.
    const char* const semantics[][2] = {{"POSITION", "SV_POSITION"}, {"POSITION0", "SV_POSITION"},
                                        {"DEPTH", "SV_Depth"}, {"DEPTH0", "SV_Depth"}};
    // Without these a vertex stage's POSITION output would be a plain varying and the position unset.
    for (int i = pixel ? 2 : 0; i < (pixel ? 4 : 2); ++i)
        if (!defined(semantics[i][0]))
            preamble += std::string("#define ") + semantics[i][0] + " " + semantics[i][1] + "\n";
    return preamble;
}

tShaderConstant::tBaseType baseTypeOf(const spirv_cross::SPIRType& type)
{
    switch (type.basetype) {
    case spirv_cross::SPIRType::Int: return tShaderConstant::INT;
    case spirv_cross::SPIRType::UInt: return tShaderConstant::UINT;
    case spirv_cross::SPIRType::Boolean: return tShaderConstant::BOOL;
    default: return tShaderConstant::FLOAT;
    }
}

// Turns the declaration of a pixel input into a plain global, filled by the main the device
// adds when it links the stage with a vertex stage.
bool inputToGlobal(std::string& glsl, const std::string& name)
{
    // The leading space makes the whole name match, not just the tail of a longer one.
    const std::string ending = " " + name + ";";
    size_t lineStart = 0;
    while (lineStart < glsl.size()) {
        size_t lineEnd = glsl.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = glsl.size();
        const std::string line = glsl.substr(lineStart, lineEnd - lineStart);
        const size_t in = line.find("in ");
        // The word "in" must start the line or follow a space, so that letters inside another word
        // do not count.
        if (line.size() >= ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0 &&
            in != std::string::npos && (in == 0 || line[in - 1] == ' ')) {
            // Keeps only what follows "in", so "in vec2 kv_TEXCOORD0;" becomes "vec2
            // kv_TEXCOORD0;" and any qualifier before it goes too.
            glsl.replace(lineStart, lineEnd - lineStart, line.substr(in + 3));
            return true;
        }
        lineStart = lineEnd + 1;
    }
    return false;
}

// The table's look-up holds 16-bit indices.
constexpr size_t MAX_CONSTANTS = 32767;

// Adds the constant of one member of the globals block or of a structure in it: a plain one as
// it is; a structure, or an array of them, as one constant for each member of each element,
// named as D3DX names them ("lights[1].color"), so that each is found by its name.
bool addConstants(const spirv_cross::CompilerGLSL& compiler, const spirv_cross::SPIRType& parent, uint32_t member,
                  const std::string& name, uint32_t parentOffset, std::vector<tShaderConstant>& constants,
                  std::string& error)
{
    const spirv_cross::SPIRType& type = compiler.get_type(parent.member_types[member]);
    const uint32_t offset = parentOffset + compiler.type_struct_member_offset(parent, member);
    if (type.array.size() > 1) {
        error = "global '" + name + "': arrays of arrays are not supported";
        return false;
    }
    if (type.basetype == spirv_cross::SPIRType::Struct) {
        const uint32_t count = type.array.empty() ? 1 : type.array[0];
        // Asked for arrays only, because SPIRV-Cross throws when a member has no array stride.
        const uint32_t stride = type.array.empty() ? 0 : compiler.type_struct_member_array_stride(parent, member);
        for (uint32_t element = 0; element < count; ++element) {
            const std::string elementName = type.array.empty() ? name : name + "[" + std::to_string(element) + "]";
            // Each level passes its own offset down. With lights at byte 32, a stride of 32 and
            // color at byte 16 of the structure, lights[1].color lands at 32 + 32 + 16 = 80.
            for (uint32_t inner = 0; inner < type.member_types.size(); ++inner) {
                if (!addConstants(compiler, type, inner, elementName + "." + compiler.get_member_name(type.self, inner),
                                  offset + element * stride, constants, error))
                    return false;
            }
        }
        return true;
    }
    // The recursion appends to one list, so the limit is on all the stage's constants together,
    // with each structure member counted for each element.
    if (constants.size() >= MAX_CONSTANTS) {
        error = "global '" + name + "': more than " + std::to_string(MAX_CONSTANTS) + " constants";
        return false;
    }
    tShaderConstant constant;
    constant.name = name;
    constant.nameId = internConstantName(name.c_str());
    constant.offset = offset;
    constant.baseType = baseTypeOf(type);
    // SPIRV-Cross describes a type as columns of vecsize components, so a float4 has 4 rows and 1
    // column. More than one column marks a matrix, which alone has a matrix stride.
    constant.rows = static_cast<uint8_t>(type.vecsize);
    constant.columns = static_cast<uint8_t>(type.columns);
    constant.rowMajor = compiler.has_member_decoration(parent.self, member, spv::DecorationRowMajor);
    if (!type.array.empty()) {
        constant.arraySize = type.array[0];
        constant.arrayStride = compiler.type_struct_member_array_stride(parent, member);
    }
    if (type.columns > 1)
        constant.matrixStride = compiler.type_struct_member_matrix_stride(parent, member);
    constants.push_back(constant);
    return true;
}

// The bytes of a stage's globals that may go as a plain uniform array: GL 3.3 promises each
// stage 1024 uniform components, of which the device's own take a few.
constexpr size_t PLAIN_GLOBALS_LIMIT = 240 * 16;

// Reads the interface of the SPIR-V, renames it to the kv_ names that the linking code looks up,
// and generates the GLSL. The stage goes into the result only at the end, so every early return
// leaves it NULL with the reason in errors.
tCompileResult crossCompile(std::vector<uint32_t> spirv, bool pixel)
{
    tCompileResult result;
    auto stage = std::make_shared<tShaderStage>();
    stage->pixel = pixel;
    try {
        spirv_cross::CompilerGLSL compiler(std::move(spirv));
        const auto active = compiler.get_active_interface_variables();
        const spirv_cross::ShaderResources resources = compiler.get_shader_resources();

        for (const auto& block : resources.uniform_buffers) {
            // glslang gathers the loose globals of an HLSL text in a block of this name. A block
            // with another name is refused.
            if (block.name != "$Global") {
                result.errors = "constant buffer '" + block.name + "' is not supported: use global constants";
                return result;
            }
            const spirv_cross::SPIRType& type = compiler.get_type(block.base_type_id);
            compiler.set_name(block.base_type_id, pixel ? "kv_PSGlobals" : "kv_VSGlobals");
            compiler.set_name(block.id, "kv_globals");
            stage->blockSize = static_cast<uint32_t>(compiler.get_declared_struct_size(type));
            std::set<uint32_t> used;
            size_t usedEnd = 0;
            // Finds which members the stage uses and where the last used byte ends. Members it
            // does not use get no constant, so they cannot be found by name later.
            for (const auto& range : compiler.get_active_buffer_ranges(block.id)) {
                used.insert(range.index);
                usedEnd = std::max(usedEnd, range.offset + range.range);
            }
            // One array of vec4 holds the same bytes when every member is made of floats and
            // the ones the stage uses fit the uniforms any GL 3.3 stage has. The device then
            // sets only the vectors that changed, not the whole block at every change.
            bool floats = true;
            // Unused members are tested too, because flatten_buffer_block throws on a block of
            // mixed basic types. A structure is not Float either, so a block that holds one stays
            // a uniform block.
            for (uint32_t member = 0; member < type.member_types.size(); ++member)
                floats = floats && compiler.get_type(type.member_types[member]).basetype == spirv_cross::SPIRType::Float;
            // The limit is 240 vectors, or 960 components, which leaves 64 of the 1024 for the
            // device's own uniforms.
            if (floats && usedEnd <= PLAIN_GLOBALS_LIMIT) {
                compiler.flatten_buffer_block(block.id);
                stage->plainGlobals = true;
                // Rounded up to whole vectors: if the last used member ends at byte 84, (84 + 15)
                // / 16 is 6 and the size is 96. This replaces the size of the whole block set
                // above.
                stage->blockSize = static_cast<uint32_t>((usedEnd + 15) / 16 * 16);
            }
            for (uint32_t member : used) {
                if (!addConstants(compiler, type, member, compiler.get_member_name(block.base_type_id, member), 0,
                                  stage->constants, result.errors))
                    return result;
            }
        }
        if (!resources.separate_images.empty() || !resources.separate_samplers.empty()) {
            result.errors = "separate textures and sampler states are not supported: use sampler types";
            return result;
        }
        for (const auto& sampler : resources.sampled_images) {
            const std::string name = sampler.name;
            // linkShaderProgram finds the uniform under this prefix, while the stage's list keeps
            // the name from the HLSL text.
            compiler.set_name(sampler.id, "kv_s_" + name);
            // A sampler the stage does not use gets no entry, and its binding is not held against
            // the limit.
            if (!active.count(sampler.id))
                continue;
            const uint32_t binding = compiler.get_decoration(sampler.id, spv::DecorationBinding);
            if (binding >= (pixel ? MAX_PIXEL_SAMPLERS : MAX_VERTEX_SAMPLERS)) {
                result.errors = "sampler '" + name + "': too many samplers";
                return result;
            }
            tShaderSampler entry;
            entry.name = name;
            entry.nameId = internConstantName(name.c_str());
            // Vertex samplers are numbered from D3DVERTEXTEXTURESAMPLER0, as in Direct3D 9, so
            // binding 1 becomes that base plus 1. linkShaderProgram takes the base off again and
            // puts them after the pixel samplers.
            entry.index = pixel ? binding : D3DVERTEXTEXTURESAMPLER0 + binding;
            stage->samplers.push_back(entry);
        }
        std::vector<std::string> pixelInputs;
        for (const auto& input : resources.stage_inputs) {
            const std::string semantic =
                normaliseSemantic(compiler.get_decoration_string(input.id, spv::DecorationUserSemantic));
            const spirv_cross::SPIRType& type = compiler.get_type(input.type_id);
            if (!pixel) {
                const int location = inputLocation(semantic);
                if (location < 0) {
                    result.errors = "vertex input semantic '" + semantic + "' is not supported";
                    return result;
                }
                // Replaces the location glslang chose, so that the place depends on the semantic
                // and not on the order of the inputs.
                compiler.set_decoration(input.id, spv::DecorationLocation, static_cast<uint32_t>(location));
                compiler.set_name(input.id, "kv_a_" + semantic);
            } else {
                // The same spelling is used by pixelMain, which assigns the global before it calls
                // kv_main.
                compiler.set_name(input.id, "kv_" + semantic);
                stage->varyings.push_back({semantic, static_cast<uint8_t>(type.vecsize)});
                pixelInputs.push_back("kv_" + semantic);
            }
        }
        for (const auto& output : resources.stage_outputs) {
            const std::string semantic =
                normaliseSemantic(compiler.get_decoration_string(output.id, spv::DecorationUserSemantic));
            const spirv_cross::SPIRType& type = compiler.get_type(output.type_id);
            if (!pixel) {
                // pixelMain declares its input under this very name, which is what joins the two
                // stages. The component count is kept because the pixel stage may read more or
                // fewer.
                compiler.set_name(output.id, "kv_v_" + semantic);
                stage->varyings.push_back({semantic, static_cast<uint8_t>(type.vecsize)});
                continue;
            }
            const int target = targetIndex(semantic);
            if (target < 0) {
                result.errors = "pixel output semantic '" + semantic + "' is not supported";
                return result;
            }
            compiler.set_decoration(output.id, spv::DecorationLocation, static_cast<uint32_t>(target));
            compiler.set_name(output.id, "kv_target" + std::to_string(target));
            // The alpha test reads kv_target0.a, so an output with fewer than four components must
            // not turn it on.
            if (target == 0 && type.vecsize == 4)
                stage->writesTarget0 = true;
            // One bit for each target: outputs to targets 0 and 2 give 1 + 4 = 5.
            stage->writtenTargets |= static_cast<uint8_t>(1u << target);
        }

        spirv_cross::CompilerGLSL::Options options;
        options.version = 330;
        options.es = false;
        // GLSL 3.30 has no binding qualifier of its own. With the extension off the text carries
        // none, and linkShaderProgram sets blocks and samplers by name instead.
        options.enable_420pack_extension = false;
        compiler.set_common_options(options);
        std::string glsl = compiler.compile();

        const size_t main = glsl.find("\nvoid main()\n");
        if (main == std::string::npos) {
            result.errors = "no entry point in the generated code";
            return result;
        }
        // The 12 characters run from the line break to the closing bracket, so the line break
        // after them stays. vertexMain or pixelMain later adds the main that calls this function.
        glsl.replace(main, 12, "\nvoid kv_main()");
        if (stage->plainGlobals) {
            // Declared as long as what the stage reads, not as the whole block.
            const std::string declaration = std::string("uniform vec4 ") +
                                            (pixel ? PIXEL_GLOBALS_UNIFORM : VERTEX_GLOBALS_UNIFORM) + "[";
            const size_t at = glsl.find(declaration);
            // A miss in either search ends as npos, so the one test below covers both.
            const size_t end = at == std::string::npos ? at : glsl.find(']', at);
            if (end == std::string::npos) {
                result.errors = "the stage's globals are not where they should be in the generated code";
                return result;
            }
            const size_t start = at + declaration.size();
            // A size of 96 bytes declares 6 vectors. A size of 0 still declares one, as GLSL has
            // no empty arrays.
            glsl.replace(start, end - start, std::to_string(std::max<uint32_t>(stage->blockSize / 16, 1)));
        }
        for (const std::string& input : pixelInputs) {
            if (!inputToGlobal(glsl, input)) {
                result.errors = "pixel input '" + input + "' not found in the generated code";
                return result;
            }
        }
        stage->glsl = std::move(glsl);
    } catch (const spirv_cross::CompilerError& error) {
        // SPIRV-Cross throws on what it cannot translate; here that becomes an ordinary failure
        // with a message.
        result.errors = std::string("cross-compiling failed: ") + error.what();
        return result;
    }
    result.stage = std::move(stage);
    return result;
}

// Parses and links one HLSL entry point with glslang and passes the SPIR-V on to crossCompile.
// Neither cache is touched here, and a failure comes back as glslang's log without a stage.
tCompileResult compileStage(const std::string& source, const D3DXMACRO* defines, const char* entry, bool pixel)
{
    // glslang must be initialised before anything else uses it, and either the warm-up thread or a
    // caller's thread may get here first.
    static std::once_flag initialised;
    std::call_once(initialised, [] { glslang::InitializeProcess(); });

    const EShLanguage language = pixel ? EShLangFragment : EShLangVertex;
    glslang::TShader shader(language);
    const std::string preamble = makePreamble(pixel, defines);
    // glslang keeps the pointers and makes no copies, so text, length and preamble have to live
    // until the parse is over.
    const char* text = source.c_str();
    const int length = static_cast<int>(source.size());
    shader.setStringsWithLengths(&text, &length, 1);
    shader.setPreamble(preamble.c_str());
    // The function named by entry comes out as main, the name crossCompile searches for.
    shader.setEntryPoint("main");
    shader.setSourceEntryPoint(entry);
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Keeps the semantics as strings on the interface variables.
    shader.setEnvTargetHlslFunctionality1();
    shader.setHlslIoMapping(true);
    shader.setAutoMapBindings(true);
    shader.setAutoMapLocations(true);
    // Uniform blocks start at binding 16, which keeps them apart from the low bindings of the
    // samplers, taken by crossCompile as sampler indices.
    shader.setShiftBinding(glslang::EResUbo, 16);
    // DX9 compatibility is not optional: without it tex2D on a sampler2D compiles to the wrong
    // thing without a word.
    const auto messages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl |
                                                   EShMsgHlslDX9Compatible);
    tCompileResult result;
    if (!shader.parse(GetDefaultResources(), 100, false, messages)) {
        result.errors = shader.getInfoLog();
        return result;
    }
    glslang::TProgram program;
    // The program refers to the shader without owning it. Being declared later, it is destroyed
    // first.
    program.addShader(&shader);
    // mapIO assigns the automatic bindings and locations, so it has to run after the link and
    // before the SPIR-V is made.
    if (!program.link(messages) || !program.mapIO()) {
        result.errors = program.getInfoLog();
        return result;
    }
    std::vector<uint32_t> spirv;
    glslang::GlslangToSpv(*program.getIntermediate(language), spirv);
    return crossCompile(std::move(spirv), pixel);
}

// The stage of a profile: 0 vertex, 1 pixel, -1 not a profile the layer takes.
int profileStage(const char* profile)
{
    static const char* const vertexProfiles[] = {"vs_1_1", "vs_2_0", "vs_2_a", "vs_2_sw", "vs_3_0"};
    // Shader model 1 texts compile as those of model 2 do.
    static const char* const pixelProfiles[] = {"ps_1_1", "ps_1_2", "ps_1_3", "ps_1_4", "ps_2_0",
                                                "ps_2_a", "ps_2_b", "ps_2_sw", "ps_3_0"};
    if (!profile)
        return -1;
    // Names are compared exactly, so "VS_3_0" is as unknown as "vs_4_0".
    for (const char* name : vertexProfiles) {
        if (std::strcmp(profile, name) == 0)
            return 0;
    }
    for (const char* name : pixelProfiles) {
        if (std::strcmp(profile, name) == 0)
            return 1;
    }
    return -1;
}

} // namespace

// The blob holds a copy of the GLSL text. The base is built before the members, so it reads
// compiled before the move empties it. The reference taken on the table is given back by the
// destructor.
cGfxShaderCode::cGfxShaderCode(std::shared_ptr<const tShaderStage> compiled, cGfxConstantTable* constants)
    : cGfxBlob(std::vector<uint8_t>(compiled->glsl.begin(), compiled->glsl.end())), stage(std::move(compiled)),
      table(constants)
{
    table->addRef();
}

cGfxShaderCode::~cGfxShaderCode()
{
    table->release();
}

namespace {

// Guards gPreparing, which one thread may start while another wants to join it.
std::mutex gPreparingMutex;
std::thread gPreparing;

// The set-up, if it was started, has ended.
void awaitPreparedCompiler()
{
    // Held during the join, so a second caller also waits until the set-up has ended. A thread
    // never started or already joined is not joinable, which makes further calls pass straight
    // through.
    const std::lock_guard<std::mutex> lock(gPreparingMutex);
    if (gPreparing.joinable())
        gPreparing.join();
}

} // namespace

bool hasCompiledShadersOnDisk()
{
    return diskCache().exists();
}

void prepareShaderCompiler()
{
    const std::lock_guard<std::mutex> lock(gPreparingMutex);
    // Stays true after the thread has been joined, so the set-up runs at most once in a process.
    static bool started = false;
    if (started)
        return;
    started = true;
    gPreparing = std::thread([] {
        // Floating-point exception masks belong to a thread, so the scope in compileShader does
        // not cover this one.
        const cMaskedFloatScope masked;
        // A stage of each kind builds the tables the compiler shares between all compiles.
        static const char* const TEXT = "float4 main(float4 position : POSITION) : POSITION { return position; }\n"
                                        "float4 pixel() : COLOR0 { return float4(0, 0, 0, 1); }\n";
        // The results are dropped, since only what the compiles leave behind in glslang matters.
        compileStage(TEXT, nullptr, "main", false);
        compileStage(TEXT, nullptr, "pixel", true);
    });
    // Destroying a std::thread that is still joinable ends the process through std::terminate, so
    // an exit without any compile must join it too.
    std::atexit(awaitPreparedCompiler);
}

// On success the caller owns one reference to the code and, if it asked for it, one to the
// constant table. Bad arguments answer D3DERR_INVALIDCALL; an unknown profile or a failed compile
// answers E_FAIL, with the reason in errorMessages if that was given.
HRESULT compileShader(const char* source, uint32_t sourceLength, const D3DXMACRO* defines, void* include,
                      const char* functionName, const char* profile, uint32_t, cGfxShaderCode** code,
                      cGfxBlob** errorMessages, cGfxConstantTable** constantTable)
{
    // glslang and SPIRV-Cross are not written for unmasked floating-point exceptions.
    const cMaskedFloatScope masked;
    // The outputs are cleared before any test, so that every failure leaves NULL in them.
    if (code)
        *code = nullptr;
    if (errorMessages)
        *errorMessages = nullptr;
    if (constantTable)
        *constantTable = nullptr;
    // An include handler is refused, as nothing here would call it.
    if (!source || !functionName || !code || include)
        return D3DERR_INVALIDCALL;
    const int stage = profileStage(profile);
    if (stage < 0) {
        if (errorMessages)
            *errorMessages = cGfxBlob::fromText(std::string("error: unknown profile '") + (profile ? profile : "") + "'");
        return E_FAIL;
    }

    // Stops at sourceLength or at the first NUL, so a length that counts the terminator gives the
    // same text and the same key.
    const std::string text(source, strnlen(source, sourceLength));
    // The key holds all that compileStage is given. For a pixel stage with entry main and DEPTH
    // defined as 1, its lines are 1, main, DEPTH=1, an empty one and then the text. The profile
    // counts only as 0 or 1, so ps_2_0 and ps_3_0 share a result.
    std::string key = std::to_string(stage) + '\n' + functionName + '\n';
    for (const D3DXMACRO* macro = defines; macro && macro->Name; ++macro)
        key += std::string(macro->Name) + '=' + (macro->Definition ? macro->Definition : "") + '\n';
    key += '\n' + text;

    auto& cache = compileCache();
    auto found = cache.find(key);
    if (found == cache.end()) {
        // A stage an earlier run compiled comes from the disk; failures are compiled again.
        tCompileResult result;
        result.stage = diskCache().load(key);
        if (!result.stage) {
            // Only a real compile has to wait; a stage found in memory or on disk is used while
            // the set-up still runs.
            awaitPreparedCompiler();
            result = compileStage(text, defines, functionName, stage == 1);
            if (result.stage)
                diskCache().store(key, *result.stage);
        }
        // A failure is kept as well, so the same text asked for again gives the same errors
        // without another compile.
        found = cache.emplace(key, std::move(result)).first;
    }
    const tCompileResult& result = found->second;
    if (!result.stage) {
        if (errorMessages)
            *errorMessages = cGfxBlob::fromText(result.errors);
        return E_FAIL;
    }
    // Made anew for each call, because the table holds the constants' values: two shaders of one
    // text share the stage but not the values. Its first reference goes to the caller or is
    // released below, and the code object keeps its own.
    auto* table = new cGfxConstantTable(result.stage);
    *code = new cGfxShaderCode(result.stage, table);
    if (constantTable)
        *constantTable = table;
    else
        table->release();
    return D3D_OK;
}

// The answer is fixed whatever the device, and it is the highest vertex profile that profileStage
// takes.
const char* getVertexShaderProfile(cGfxDevice*)
{
    return "vs_3_0";
}

const char* getPixelShaderProfile(cGfxDevice*)
{
    return "ps_3_0";
}

} // namespace platform
