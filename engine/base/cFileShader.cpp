/*
 * Holds the text of one shader file with its defines and render state. The constructor only stores
 * the name and registers the object; preload reads the text. redefine returns the object to its
 * unread state under another name and keeps its registration.
 */
#include "engine/base/cFileShader.h"

#include "engine/base/tRenderState.h"
#include "engine/base/textBuffer.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cConfigResourceRegistry.h"

cFileShader::cFileShader(const char* path) : name(path ? path : ""), renderState(FLAT)
{
    fitToBuffer(name, NAME_BUFFER_SIZE);
    registerShaderFile(this);
}

void cFileShader::redefine(const char* path)
{
    name = path ? path : "";
    fitToBuffer(name, NAME_BUFFER_SIZE);
    renderState = FLAT;
    // getSource returns null again until preload has read the new file.
    source.reset();
    defines = cShaderDefineList();
    stateFlags = 0;
}

cFileShader::~cFileShader()
{
    unregisterShaderFile(this);
}

void cFileShader::print()
{
    LOG_PRINT(BASE, "Shader name=\"%s\"", name.c_str());
}

void cFileShader::preload()
{
    const std::string fileName = name + ".shader";
    IFileManager* files = getFileManager();
    cBinaryFile* file = files ? files->openBinaryFile(fileName.c_str(), IFile::READ) : nullptr;
    if (file) {
        const int64_t size = file->getSize();
        std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
        // A file that shrank since it was opened keeps what could be read.
        text.resize(text.empty() ? 0 : file->read(text.data(), text.size()));
        files->closeFile(file);
        source = std::move(text);
    } else {
        LOG_WRN(BASE, "Failed to open file:%s", fileName.c_str());
    }
    // Set even when the open failed: the shader then counts as loaded, with a null source if none
    // was read before.
    stateFlags |= RESOURCE_LOADED;
}

void cFileShader::addDefine(const char* define)
{
    // A null define skips the duplicate test and goes to the list as it is.
    if (define && defines.contains(define))
        return;
    defines.add(define);
}

void cFileShader::setRenderDebugMessage(const char* text)
{
    LOG_ERR(BASE, "shader compile failed <%s>", name.c_str());
    LOG_ERR(BASE, "error: %s", text ? text : "");
    for (uint8_t i = 0; i < defines.count(); ++i)
        LOG_DBG(BASE, 0, "define: %s", defines.data()[i]);
}
