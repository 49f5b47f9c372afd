/*
 * Builds one shader program together with a four-vertex quad that covers all of clip space, and
 * draws that quad as a triangle strip. create() first releases whatever it held and keeps nothing
 * unless compiling, linking and finding `aPos` all succeed. isReady() then holds until release().
 */
#include "QuadProgram.h"

#include "GLHelpers.h"

using namespace juce::gl;

const char* const QuadProgram::vertexShader = R"(#version 150
in vec2 aPos;
out vec2 vNdc;

void main()
{
    vNdc = aPos;
    gl_Position = vec4 (aPos, 0.0, 1.0);
}
)";

bool QuadProgram::create (juce::OpenGLContext& contextToUse, const char* fragmentShader, const char* vertexShaderToUse)
{
    // Releasing first means calling create() again does not leave the previous buffers and program
    // behind.
    release();

    auto built = std::make_unique<juce::OpenGLShaderProgram> (contextToUse);

    if (! built->addVertexShader (vertexShaderToUse) || ! built->addFragmentShader (fragmentShader) || ! built->link())
        return false;

    const auto position = glGetAttribLocation (built->getProgramID(), "aPos");

    // A program without an active `aPos` cannot position the quad; returning here drops `built`
    // with the context still unset.
    if (position < 0)
        return false;

    // The context is set only after every check passes, and isReady() relies on it.
    context = &contextToUse;
    program = std::move (built);
    createQuad (static_cast<GLuint> (position));
    return true;
}

void QuadProgram::createQuad (GLuint positionAttribute)
{
    // The order (-1,-1), (1,-1), (-1,1), (1,1) makes a strip of two triangles covering the whole
    // viewport.
    static constexpr GLfloat corners[] { -1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f };

    glhelpers::createPointArray (vertexBuffer, vertexArray, positionAttribute);
    glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData (GL_ARRAY_BUFFER, sizeof (corners), corners, GL_STATIC_DRAW);
    glBindBuffer (GL_ARRAY_BUFFER, 0);
}

void QuadProgram::release()
{
    glhelpers::deletePointArray (vertexBuffer, vertexArray);
    program.reset();
    context = nullptr;
}

GLint QuadProgram::uniform (const char* name) const
{
    return program != nullptr ? program->getUniformIDFromName (name) : -1;
}

GLint QuadProgram::attribute (const char* name) const
{
    return program != nullptr ? glGetAttribLocation (program->getProgramID(), name) : -1;
}

void QuadProgram::use() const
{
    // Dereferences the program unchecked, so it must only be called while isReady().
    program->use();
}

void QuadProgram::draw() const
{
    glBindVertexArray (vertexArray);
    glDrawArrays (GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray (0);
}
