#include "platform/gfx/cGfxShader.h"

#include "platform/gfx/cGfxConstantTable.h"
#include "platform/gfx/cGfxDevice.h"
#include "platform/gfx/cGfxShaderCompiler.h"
#include "platform/gfx/gfxGL.h"

#include <set>

namespace platform {

using namespace gl;

namespace {

uint32_t nextShaderId = 0;

// Whether GL compiled or linked an object; if not, its log goes to `log` and the object is
// deleted. The getters and deleter are those of its kind (shader or program).
template <typename tGetInteger, typename tGetLog, typename tDelete>
bool succeeded(GLuint object, GLenum status, const tGetInteger& getInteger, const tGetLog& getLog,
               const tDelete& remove, std::string& log)
{
    GLint result = 0;
    getInteger(object, status, &result);
    if (result)
        return true;
    GLint length = 0;
    getInteger(object, GL_INFO_LOG_LENGTH, &length);
    std::string message(static_cast<size_t>(std::max(length, 1)), '\0');
    getLog(object, length, nullptr, message.data());
    log = message.c_str();
    remove(object);
    return false;
}

GLuint compileGLShader(GLenum type, const std::string& text, std::string& log)
{
    const GLuint shader = glCreateShader(type);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return succeeded(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, glDeleteShader, log) ? shader : 0;
}

std::string glslType(uint32_t components)
{
    return components == 1 ? "float" : "vec" + std::to_string(components);
}

// An expression of `components` components from one of `available` components: extra ones
// are dropped, missing ones are 0 (w: 1).
std::string resize(const std::string& expression, uint32_t available, uint32_t components)
{
    if (available == components)
        return expression;
    if (available > components) {
        static const char* const swizzles[] = {"", ".x", ".xy", ".xyz"};
        return expression + swizzles[components];
    }
    std::string result = glslType(components) + "(" + expression;
    for (uint32_t i = available; i < components; ++i)
        result += i == 3 ? ", 1.0" : ", 0.0";
    return result + ")";
}

const tShaderVarying* findVarying(const tShaderStage& stage, const std::string& semantic)
{
    for (const tShaderVarying& varying : stage.varyings) {
        if (varying.semantic == semantic)
            return &varying;
    }
    return nullptr;
}

// The vertex stage's main: the stage, then the depth bias and, unless the viewport's origin
// holds it, the half-pixel offset.
std::string vertexMain(bool halfPixelInViewport)
{
    return std::string("uniform vec4 ") + POSITION_FIXUP_UNIFORM + ";\n" +
           "void main()\n"
           "{\n"
           "    kv_main();\n" +
           (halfPixelInViewport ? "    gl_Position.z += kv_posFixup.z * gl_Position.w;\n"
                                : "    gl_Position.xyz += kv_posFixup.xyz * gl_Position.w;\n") +
           "}\n";
}

// The pixel stage's main for this vertex stage: its inputs from the vertex outputs of the same
// semantic (or from the fragment position), then the stage, then the alpha test.
std::string pixelMain(const tShaderStage& vertex, const tShaderStage& pixel, bool alphaTest)
{
    std::string declarations = std::string("uniform vec4 ") + ALPHA_TEST_UNIFORM + ";\n";
    std::string body = "void main()\n{\n";
    for (const tShaderVarying& input : pixel.varyings) {
        const std::string global = "kv_" + input.semantic;
        std::string value;
        if (input.semantic == "VPOS0") {
            // Direct3D 9 puts pixel centres on whole coordinates.
            value = resize("(gl_FragCoord.xy - vec2(0.5))", 2, input.components);
        } else if (input.semantic == "POSITION0" || input.semantic == "SV_POSITION0") {
            value = resize("gl_FragCoord", 4, input.components);
        } else if (const tShaderVarying* output = findVarying(vertex, input.semantic)) {
            declarations += "in " + glslType(output->components) + " kv_v_" + input.semantic + ";\n";
            value = resize("kv_v_" + input.semantic, output->components, input.components);
        } else {
            value = glslType(input.components) + "(0.0)";
        }
        body += "    " + global + " = " + value + ";\n";
    }
    body += "    kv_main();\n";
    if (alphaTest && pixel.writesTarget0) {
        body += "    if (kv_alphaTest.x != 0.0)\n"
                "    {\n"
                "        float kv_a = floor(clamp(kv_target0.a, 0.0, 1.0) * 255.0 + 0.5);\n"
                "        float kv_r = kv_alphaTest.z;\n"
                "        int kv_f = int(kv_alphaTest.y);\n"
                "        bool kv_pass = kv_f == 8 || (kv_f == 2 && kv_a < kv_r) || (kv_f == 3 && kv_a == kv_r) ||\n"
                "            (kv_f == 4 && kv_a <= kv_r) || (kv_f == 5 && kv_a > kv_r) ||\n"
                "            (kv_f == 6 && kv_a != kv_r) || (kv_f == 7 && kv_a >= kv_r);\n"
                "        if (!kv_pass)\n"
                "            discard;\n"
                "    }\n";
    }
    body += "}\n";
    return declarations + body;
}

void bindBlock(GLuint program, const char* name, GLuint binding)
{
    const GLuint index = glGetUniformBlockIndex(program, name);
    if (index != GL_INVALID_INDEX)
        glUniformBlockBinding(program, index, binding);
}

} // namespace

cGfxShader::cGfxShader(cGfxDevice* device, const cGfxShaderCode& code)
    : cGfxResource(device), stage(code.getStage()), table(code.getConstantTable()), id(++nextShaderId)
{
    table->addRef();
}

cGfxShader::~cGfxShader()
{
    if (cGfxDevice* device = getDevice())
        device->forgetShader(this);
    releaseGL();
    table->release();
}

void cGfxShader::releaseGL()
{
    if (glShader && contextAlive)
        glDeleteShader(glShader);
    glShader = 0;
}

cGfxVertexShader* cGfxVertexShader::create(cGfxDevice* device, const cGfxShaderCode& code)
{
    if (!device || code.getStage()->pixel)
        return nullptr;
    return new cGfxVertexShader(device, code);
}

cGfxPixelShader* cGfxPixelShader::create(cGfxDevice* device, const cGfxShaderCode& code)
{
    if (!device || !code.getStage()->pixel)
        return nullptr;
    return new cGfxPixelShader(device, code);
}

// The program of two compiled stages; 0 when they do not link.
static uint32_t linkStages(uint32_t vertex, uint32_t fragment, std::string& log)
{
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    return succeeded(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, glDeleteProgram, log) ? program
                                                                                                      : 0;
}

uint32_t linkGLProgram(const char* vertexText, const char* fragmentText, std::string& log)
{
    const GLuint vertex = compileGLShader(GL_VERTEX_SHADER, vertexText, log);
    const GLuint fragment = vertex ? compileGLShader(GL_FRAGMENT_SHADER, fragmentText, log) : 0;
    const GLuint program = fragment ? linkStages(vertex, fragment, log) : 0;
    if (vertex)
        glDeleteShader(vertex);
    if (fragment)
        glDeleteShader(fragment);
    return program;
}

uint32_t linkShaderProgram(const cGfxVertexShader& vertex, const cGfxPixelShader& pixel, bool alphaTest,
                           bool halfPixelInViewport, std::string& log)
{
    // GL compiles a vertex stage when it first draws: a renderer makes stages it may never
    // draw with (and makes them again at every reset), and each compile costs milliseconds.
    // A device draws with the half-pixel offset in one place only, so the stage's main is
    // the same in all its programs.
    if (!vertex.glShader && !vertex.compileFailed) {
        vertex.glShader = compileGLShader(GL_VERTEX_SHADER, vertex.stage->glsl + "\n" + vertexMain(halfPixelInViewport), log);
        vertex.compileFailed = vertex.glShader == 0;
        if (vertex.compileFailed) {
            log = "vertex stage: " + log;
            return 0;
        }
    }
    if (!vertex.glShader)
        return 0;
    const GLuint fragment = compileGLShader(GL_FRAGMENT_SHADER, pixel.stage->glsl + pixelMain(*vertex.stage, *pixel.stage, alphaTest), log);
    if (!fragment)
        return 0;
    const GLuint program = linkStages(vertex.glShader, fragment, log);
    glDeleteShader(fragment);
    if (!program)
        return 0;
    bindBlock(program, "kv_VSGlobals", VERTEX_CONSTANTS_BINDING);
    bindBlock(program, "kv_PSGlobals", PIXEL_CONSTANTS_BINDING);
    glUseProgram(program);
    std::set<std::string> named;
    for (const tShaderSampler& sampler : pixel.stage->samplers) {
        const GLint location = glGetUniformLocation(program, ("kv_s_" + sampler.name).c_str());
        if (location >= 0)
            glUniform1i(location, static_cast<GLint>(sampler.index));
        named.insert(sampler.name);
    }
    for (const tShaderSampler& sampler : vertex.stage->samplers) {
        if (named.count(sampler.name))
            continue;
        const GLint location = glGetUniformLocation(program, ("kv_s_" + sampler.name).c_str());
        if (location >= 0)
            glUniform1i(location, static_cast<GLint>(MAX_PIXEL_SAMPLERS + sampler.index - D3DVERTEXTEXTURESAMPLER0));
    }
    return program;
}

} // namespace platform
