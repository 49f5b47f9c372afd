#pragma once

#include <juce_opengl/juce_opengl.h>

/**
    A renderer's shader program with its own full-screen quad. Every renderer shares the
    vertex shader: the quad's corner position `aPos` is both the clip-space position and
    `vNdc`, so fragment shaders discard whatever lies outside their target rectangle.

    Created and released only on the render thread, inside the context callbacks.
*/
class QuadProgram
{
public:
    QuadProgram() = default;

    /** Builds the program from the shared vertex shader (or another one that also takes
        `aPos`) and this fragment shader, then the quad. When any step fails nothing is kept
        and the result is false. */
    bool create (juce::OpenGLContext& context, const char* fragmentShader, const char* vertexShaderToUse = vertexShader);

    /** Deletes the quad and the program and forgets the context. */
    void release();

    bool isReady() const noexcept { return context != nullptr && program != nullptr && vertexArray != 0 && vertexBuffer != 0; }

    /** The uniform's location, -1 when the program has no such uniform. */
    GLint uniform (const char* name) const;

    /** The vertex attribute's location, -1 when the program has no such attribute. */
    GLint attribute (const char* name) const;

    void use() const;

    /** Draws the quad as a triangle strip and unbinds the vertex array again. */
    void draw() const;

    static const char* const vertexShader;

private:
    void createQuad (GLuint positionAttribute);

    juce::OpenGLContext* context = nullptr;
    std::unique_ptr<juce::OpenGLShaderProgram> program;
    GLuint vertexBuffer = 0;
    GLuint vertexArray = 0;

    JUCE_DECLARE_NON_COPYABLE (QuadProgram)
};
