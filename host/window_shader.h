#pragma once
// The picture's texture drawn on SDL's OpenGL renderer by a program of our own, which only
// samples the texture. SDL's own program multiplies every texel by the vertex colour, and
// Mesa's software rasteriser works that product out for every pixel of the window; a program
// that samples and nothing else it draws on its plain copy path, for about two thirds of the
// rasteriser's CPU time.

#include <SDL_opengl.h>

#include <memory>

struct SDL_Renderer;
struct SDL_Texture;

namespace plovika::host {

struct ScreenRect;

// The part of a texture drawn, in texture coordinates (0 to 1 across the whole texture).
struct TextureArea {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

class WindowShader {
 public:
  // Null when the renderer's context cannot build the program (no shaders there); the caller
  // draws with SDL's own then.
  static std::unique_ptr<WindowShader> make(SDL_Renderer* renderer);
  ~WindowShader();
  WindowShader(const WindowShader&) = delete;
  WindowShader& operator=(const WindowShader&) = delete;

  // Draws `area` of `texture` into `box` of the renderer's output, after what SDL has queued,
  // with the texture's own scale mode; false, having drawn nothing, when the texture could not
  // be bound or is a rectangle texture the program's sampler cannot read. SDL's state (its
  // program, its viewport) is left as it was.
  bool draw(SDL_Texture* texture, const TextureArea& area, const ScreenRect& box);

 private:
  struct Functions;
  WindowShader(SDL_Renderer* renderer, std::unique_ptr<Functions> gl, GLuint program);

  SDL_Renderer* renderer_;
  std::unique_ptr<Functions> gl_;
  GLuint program_;
};

}  // namespace plovika::host
