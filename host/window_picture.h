#pragma once
// The emulated picture on the window's renderer: one streaming texture of the picture's size,
// scaled by the renderer into the box it is given.

#include <cstdint>
#include <memory>

#include "platform/picture.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace plovika::host {

struct ScreenRect;
class WindowShader;

// The texture holds the picture with a frame one pixel wide around it that repeats its edge
// pixels, so that smoothing at the picture's edges never needs to reach outside the texture.
constexpr int kTextureFrame = 1;

// Writes `picture` as 32-bit XRGB pixels into `out` (rows `pitch` pixels apart), inside the
// frame: (picture.width + 2) x (picture.height + 2) pixels.
void fill_framed(const Picture& picture, uint32_t* out, int pitch);

class WindowPicture {
 public:
  explicit WindowPicture(SDL_Renderer* renderer);
  ~WindowPicture();
  WindowPicture(const WindowPicture&) = delete;
  WindowPicture& operator=(const WindowPicture&) = delete;

  // Uploads `picture` and draws it scaled into `box`; false when the renderer refused.
  bool draw(const Picture& picture, const ScreenRect& box);

 private:
  bool prepare(int width, int height);
  void keep_in_driver_order();

  SDL_Renderer* renderer_;
  bool opengl_ = false;
  std::unique_ptr<WindowShader> shader_;  // on OpenGL, when the context builds it
  SDL_Texture* texture_ = nullptr;
  int width_ = 0, height_ = 0;  // of the picture, without the frame
};

}  // namespace plovika::host
