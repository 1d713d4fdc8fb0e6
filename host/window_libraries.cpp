// The window host's libraries, SDL2 and Xlib, loaded when a program first calls into them: a
// run that opens no window and plays no sound (a headless run, a render to WAV, a trace)
// never maps them, nor the fifty-odd libraries SDL brings with it, which would otherwise cost
// every such run some milliseconds and megabytes before it has done anything.
//
// Each function the host uses is defined here under its own name, with the signature from the
// library's own header, and passes the call on to the library's. Without the library each
// gives what the library gives when it fails (an error code, a null, nothing), and SDL_GetError
// says why it could not be loaded, so the host's usual checks report it.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <string>

namespace plovika::host {
namespace {

struct Library {
  void* handle = nullptr;
  std::string problem;  // why it could not be loaded
};

Library open_library(const char* file) {
  Library lib;
  lib.handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!lib.handle) {
    const char* why = dlerror();
    lib.problem = why ? why : std::string("cannot load ") + file;
  }
  return lib;
}

const Library& sdl() {
  static const Library lib = open_library("libSDL2-2.0.so.0");
  return lib;
}

const Library& xlib() {
  static const Library lib = open_library("libX11.so.6");
  return lib;
}

// The library's own function `name`, or null when the library or the function is missing.
template <typename Fn>
Fn entry(const Library& lib, const char* name) {
  return lib.handle ? reinterpret_cast<Fn>(dlsym(lib.handle, name)) : nullptr;
}

}  // namespace
}  // namespace plovika::host

// Defines `name` to call the library's own `name` (looked up once) with `args`, or to give
// `fallback` without it.
#define PLOVIKA_FORWARD(lib, result, name, params, args, fallback)                             \
  extern "C" result name params {                                                              \
    static const auto fn = plovika::host::entry<decltype(&name)>(plovika::host::lib(), #name); \
    return fn ? fn args : fallback;                                                            \
  }

PLOVIKA_FORWARD(sdl, const char*, SDL_GetError, (void), (), plovika::host::sdl().problem.c_str())
PLOVIKA_FORWARD(sdl, int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)
PLOVIKA_FORWARD(sdl, void, SDL_QuitSubSystem, (Uint32 flags), (flags), void())
PLOVIKA_FORWARD(sdl, void, SDL_Quit, (void), (), void())
PLOVIKA_FORWARD(sdl, const char*, SDL_GetCurrentVideoDriver, (void), (), nullptr)
PLOVIKA_FORWARD(sdl, SDL_bool, SDL_SetHintWithPriority,
                (const char* name, const char* value, SDL_HintPriority priority),
                (name, value, priority), SDL_FALSE)
PLOVIKA_FORWARD(sdl, int, SDL_GetDisplayUsableBounds, (int display, SDL_Rect* rect),
                (display, rect), -1)

PLOVIKA_FORWARD(sdl, SDL_AudioDeviceID, SDL_OpenAudioDevice,
                (const char* device, int iscapture, const SDL_AudioSpec* desired,
                 SDL_AudioSpec* obtained, int allowed_changes),
                (device, iscapture, desired, obtained, allowed_changes), 0)
PLOVIKA_FORWARD(sdl, void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev), void())
PLOVIKA_FORWARD(sdl, void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on),
                (dev, pause_on), void())
PLOVIKA_FORWARD(sdl, int, SDL_QueueAudio, (SDL_AudioDeviceID dev, const void* data, Uint32 len),
                (dev, data, len), -1)
PLOVIKA_FORWARD(sdl, Uint32, SDL_GetQueuedAudioSize, (SDL_AudioDeviceID dev), (dev), 0)

PLOVIKA_FORWARD(sdl, SDL_Window*, SDL_CreateWindow,
                (const char* title, int x, int y, int w, int h, Uint32 flags),
                (title, x, y, w, h, flags), nullptr)
PLOVIKA_FORWARD(sdl, void, SDL_DestroyWindow, (SDL_Window * window), (window), void())
PLOVIKA_FORWARD(sdl, int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags),
                (window, flags), -1)
PLOVIKA_FORWARD(sdl, SDL_bool, SDL_GetWindowWMInfo, (SDL_Window * window, SDL_SysWMinfo* info),
                (window, info), SDL_FALSE)
PLOVIKA_FORWARD(sdl, int, SDL_ShowCursor, (int toggle), (toggle), -1)
PLOVIKA_FORWARD(sdl, void, SDL_StopTextInput, (void), (), void())
PLOVIKA_FORWARD(sdl, int, SDL_PollEvent, (SDL_Event * event), (event), 0)

PLOVIKA_FORWARD(sdl, SDL_Renderer*, SDL_CreateRenderer,
                (SDL_Window * window, int index, Uint32 flags), (window, index, flags), nullptr)
PLOVIKA_FORWARD(sdl, int, SDL_GetRendererInfo, (SDL_Renderer * renderer, SDL_RendererInfo* info),
                (renderer, info), -1)
PLOVIKA_FORWARD(sdl, void*, SDL_GL_GetProcAddress, (const char* proc), (proc), nullptr)
PLOVIKA_FORWARD(sdl, int, SDL_GL_SetAttribute, (SDL_GLattr attr, int value), (attr, value), -1)
PLOVIKA_FORWARD(sdl, int, SDL_GL_BindTexture, (SDL_Texture * texture, float* texw, float* texh),
                (texture, texw, texh), -1)
PLOVIKA_FORWARD(sdl, int, SDL_GL_UnbindTexture, (SDL_Texture * texture), (texture), -1)
PLOVIKA_FORWARD(sdl, void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer), void())
PLOVIKA_FORWARD(sdl, int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int* w, int* h),
                (renderer, w, h), -1)
PLOVIKA_FORWARD(sdl, int, SDL_SetRenderDrawColor,
                (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a),
                (renderer, r, g, b, a), -1)
PLOVIKA_FORWARD(sdl, int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer), -1)
PLOVIKA_FORWARD(sdl, int, SDL_RenderCopy,
                (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Rect* src,
                 const SDL_Rect* dst),
                (renderer, texture, src, dst), -1)
PLOVIKA_FORWARD(sdl, int, SDL_RenderGeometry,
                (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Vertex* vertices,
                 int num_vertices, const int* indices, int num_indices),
                (renderer, texture, vertices, num_vertices, indices, num_indices), -1)
PLOVIKA_FORWARD(sdl, int, SDL_RenderFlush, (SDL_Renderer * renderer), (renderer), -1)
PLOVIKA_FORWARD(sdl, void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer), void())

PLOVIKA_FORWARD(sdl, SDL_Texture*, SDL_CreateTexture,
                (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),
                (renderer, format, access, w, h), nullptr)
PLOVIKA_FORWARD(sdl, void, SDL_DestroyTexture, (SDL_Texture * texture), (texture), void())
PLOVIKA_FORWARD(sdl, int, SDL_SetTextureScaleMode, (SDL_Texture * texture, SDL_ScaleMode mode),
                (texture, mode), -1)
PLOVIKA_FORWARD(sdl, int, SDL_LockTexture,
                (SDL_Texture * texture, const SDL_Rect* rect, void** pixels, int* pitch),
                (texture, rect, pixels, pitch), -1)
PLOVIKA_FORWARD(sdl, void, SDL_UnlockTexture, (SDL_Texture * texture), (texture), void())

// Only ever called for a window SDL opened on X11, by which time SDL has Xlib loaded.
PLOVIKA_FORWARD(xlib, XErrorHandler, XSetErrorHandler, (XErrorHandler handler), (handler), nullptr)
