#include "host/window_picture.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstring>

#include "host/picture_box.h"
#include "host/window_shader.h"

namespace plovika::host {

void fill_framed(const Picture& picture, uint32_t* out, int pitch) {
  const int w = picture.width;
  const int h = picture.height;
  for (int y = 0; y < h; ++y) {
    const uint8_t* rgb = picture.rgb.data() + static_cast<size_t>(y) * w * 3;
    uint32_t* row = out + static_cast<size_t>(y + kTextureFrame) * pitch;
    for (int x = 0; x < w; ++x, rgb += 3) {
      row[x + kTextureFrame] = 0xff000000u | uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 |
                               rgb[2];
    }
    row[0] = row[1];
    row[w + 1] = row[w];
  }
  const size_t row_bytes = static_cast<size_t>(w + 2) * sizeof(uint32_t);
  std::memcpy(out, out + pitch, row_bytes);
  std::memcpy(out + static_cast<size_t>(h + 1) * pitch, out + static_cast<size_t>(h) * pitch,
              row_bytes);
}

WindowPicture::WindowPicture(SDL_Renderer* renderer) : renderer_(renderer) {
  SDL_RendererInfo info;
  opengl_ = SDL_GetRendererInfo(renderer, &info) == 0 && std::strcmp(info.name, "opengl") == 0;
  if (opengl_) shader_ = WindowShader::make(renderer);
}

WindowPicture::~WindowPicture() {
  if (texture_) SDL_DestroyTexture(texture_);
}

bool WindowPicture::prepare(int width, int height) {
  if (texture_ && width_ == width && height_ == height) return true;
  if (texture_) SDL_DestroyTexture(texture_);
  // XRGB, the order of the window's own pixels: the software renderer scales it without
  // converting it first, and SDL's OpenGL renderer uploads it as it stands.
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               width + 2 * kTextureFrame, height + 2 * kTextureFrame);
  if (!texture_) return false;
  width_ = width;
  height_ = height;
  if (opengl_) keep_in_driver_order();
  return true;
}

// SDL stores its OpenGL textures in the sized format GL_RGBA8, which Mesa keeps in RGBA order
// and so converts every upload of SDL's BGRA pixels. Asked for the unsized GL_RGBA, a driver
// keeps the order the pixels come in; and Mesa's software rasteriser draws a screen-aligned
// rectangle from a BGRA texture on its fast path, at less than half the cost.
void WindowPicture::keep_in_driver_order() {
  using GetIntegerv = void(APIENTRY*)(GLenum, GLint*);
  using TexImage2D = void(APIENTRY*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                                     const void*);
  const auto get_integer = reinterpret_cast<GetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"));
  const auto tex_image = reinterpret_cast<TexImage2D>(SDL_GL_GetProcAddress("glTexImage2D"));
  if (!get_integer || !tex_image || SDL_GL_BindTexture(texture_, nullptr, nullptr) != 0) return;
  GLint bound = 0;  // none when SDL keeps its textures as rectangle textures
  get_integer(GL_TEXTURE_BINDING_2D, &bound);
  if (bound != 0) {
    tex_image(GL_TEXTURE_2D, 0, GL_RGBA, width_ + 2 * kTextureFrame, height_ + 2 * kTextureFrame, 0,
              GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
  }
  SDL_GL_UnbindTexture(texture_);
}

bool WindowPicture::draw(const Picture& picture, const ScreenRect& box) {
  if (!prepare(picture.width, picture.height)) return false;
  // Whole multiples keep every pixel sharp; any other size is smoothed, so that rows and
  // columns do not come out in two widths.
  const bool whole = box.w % width_ == 0 && box.h % height_ == 0;
  SDL_SetTextureScaleMode(texture_, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return false;
  fill_framed(picture, static_cast<uint32_t*>(pixels), pitch / static_cast<int>(sizeof(uint32_t)));
  SDL_UnlockTexture(texture_);

  // The picture inside the frame, in texture coordinates.
  const float tw = static_cast<float>(width_ + 2 * kTextureFrame);
  const float th = static_cast<float>(height_ + 2 * kTextureFrame);
  const float frame = kTextureFrame;
  const TextureArea area{frame / tw, frame / th, (tw - frame) / tw, (th - frame) / th};
  if (shader_ && shader_->draw(texture_, area, box)) return true;
  if (opengl_) {
    // The same two triangles SDL draws for a copy, both turning the same way: Mesa's software
    // rasteriser takes such a pair for a rectangle, and SDL's own pair is not one.
    const float x0 = static_cast<float>(box.x), x1 = static_cast<float>(box.x + box.w);
    const float y0 = static_cast<float>(box.y), y1 = static_cast<float>(box.y + box.h);
    const SDL_Color white{255, 255, 255, 255};
    const SDL_Vertex corners[4] = {{{x0, y0}, white, {area.u0, area.v0}},
                                   {{x1, y0}, white, {area.u1, area.v0}},
                                   {{x0, y1}, white, {area.u0, area.v1}},
                                   {{x1, y1}, white, {area.u1, area.v1}}};
    const int order[6] = {0, 1, 2, 1, 3, 2};
    if (SDL_RenderGeometry(renderer_, texture_, corners, 4, order, 6) == 0) return true;
  }
  const SDL_Rect inner{kTextureFrame, kTextureFrame, width_, height_};
  const SDL_Rect place{box.x, box.y, box.w, box.h};
  return SDL_RenderCopy(renderer_, texture_, &inner, &place) == 0;
}

}  // namespace plovika::host
