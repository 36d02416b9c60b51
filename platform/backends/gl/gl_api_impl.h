#pragma once
// The OpenGL entry points the renderer calls: libepoxy's on the desktop (an OpenGL 3.3 core or
// OpenGL ES 3.0 context, whichever is current), emscripten's OpenGL ES 3.0 ones over WebGL 2 in
// a browser. Only the renderer's own sources include it.

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>

// OpenGL ES has only the float form; the renderer calls this one on desktop contexts alone.
inline void glDepthRange(double nearValue, double farValue) {
    glDepthRangef(static_cast<float>(nearValue), static_cast<float>(farValue));
}
#else
#include <epoxy/gl.h>
#endif
