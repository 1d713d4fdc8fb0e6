/*
 * Draws a texture into a box of the window with a small OpenGL program of its own, in place of
 * SDL's drawing calls. Making one looks up the GL entry points through SDL, then builds the
 * program; if either step fails there is no object, and the caller has to draw another way. Each
 * draw works inside the GL context that SDL's renderer also uses, so it first lets SDL's queued
 * commands out, then saves the current program and viewport, and puts them back afterwards. That
 * context must be current whenever an object is made, used or destroyed.
 */
#include "host/window_shader.h"

#include <SDL.h>

#include "host/picture_box.h"

namespace plovika::host {

namespace {

// The corners come in clip space and the texture coordinates as they are: nothing depends on
// the projection SDL keeps.
constexpr const char* kVertexShader = R"(
varying vec2 at;
void main() {
  gl_Position = gl_Vertex;
  at = gl_MultiTexCoord0.xy;
})";

// The texel goes out unchanged, with no tint or blending factor; whether it is sharp or smoothed
// depends on the filter set on the texture.
constexpr const char* kFragmentShader = R"(
uniform sampler2D picture;
varying vec2 at;
void main() {
  gl_FragColor = texture2D(picture, at);
})";

template <typename Fn>
bool load(Fn& fn, const char* name) {
  fn = reinterpret_cast<Fn>(SDL_GL_GetProcAddress(name));
  return fn != nullptr;
}

}  // namespace

struct WindowShader::Functions {
  GLuint(APIENTRY* create_shader)(GLenum);
  void(APIENTRY* shader_source)(GLuint, GLsizei, const GLchar* const*, const GLint*);
  void(APIENTRY* compile_shader)(GLuint);
  void(APIENTRY* delete_shader)(GLuint);
  GLuint(APIENTRY* create_program)();
  void(APIENTRY* attach_shader)(GLuint, GLuint);
  void(APIENTRY* link_program)(GLuint);
  void(APIENTRY* get_programiv)(GLuint, GLenum, GLint*);
  void(APIENTRY* delete_program)(GLuint);
  void(APIENTRY* use_program)(GLuint);
  GLint(APIENTRY* get_uniform_location)(GLuint, const GLchar*);
  void(APIENTRY* uniform1i)(GLint, GLint);
  void(APIENTRY* get_integerv)(GLenum, GLint*);
  void(APIENTRY* viewport)(GLint, GLint, GLsizei, GLsizei);
  void(APIENTRY* begin)(GLenum);
  void(APIENTRY* end)();
  void(APIENTRY* tex_coord)(GLfloat, GLfloat);
  void(APIENTRY* vertex)(GLfloat, GLfloat);

  // Stops at the first name that is not found, so the pointers may be used only after this has
  // returned true.
  bool load_all() {
    return load(create_shader, "glCreateShader") && load(shader_source, "glShaderSource") &&
           load(compile_shader, "glCompileShader") && load(delete_shader, "glDeleteShader") &&
           load(create_program, "glCreateProgram") && load(attach_shader, "glAttachShader") &&
           load(link_program, "glLinkProgram") && load(get_programiv, "glGetProgramiv") &&
           load(delete_program, "glDeleteProgram") && load(use_program, "glUseProgram") &&
           load(get_uniform_location, "glGetUniformLocation") && load(uniform1i, "glUniform1i") &&
           load(get_integerv, "glGetIntegerv") && load(viewport, "glViewport") &&
           load(begin, "glBegin") && load(end, "glEnd") && load(tex_coord, "glTexCoord2f") &&
           load(vertex, "glVertex2f");
  }

  // The compile status is not read here: a shader that failed to compile makes the link fail, and
  // build() tests that. The null length array tells GL that the source ends at its zero byte.
  GLuint compile(GLenum kind, const char* source) {
    const GLuint shader = create_shader(kind);
    shader_source(shader, 1, &source, nullptr);
    compile_shader(shader);
    return shader;
  }

  // The linked program, or 0; its one sampler reads texture unit 0.
  GLuint build() {
    const GLuint vertex_shader = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment_shader = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    GLuint program = create_program();
    attach_shader(program, vertex_shader);
    attach_shader(program, fragment_shader);
    link_program(program);
    // Deleting an attached shader only marks it; GL keeps it until the program lets go of it.
    delete_shader(vertex_shader);  // gone with the program
    delete_shader(fragment_shader);
    GLint linked = GL_FALSE;
    get_programiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
      delete_program(program);
      return 0;
    }
    // glUniform1i acts on the program in use, so this one is made current for a moment and the
    // earlier one restored.
    GLint before = 0;
    get_integerv(GL_CURRENT_PROGRAM, &before);
    use_program(program);
    uniform1i(get_uniform_location(program, "picture"), 0);
    use_program(static_cast<GLuint>(before));
    return program;
  }
};

std::unique_ptr<WindowShader> WindowShader::make(SDL_Renderer* renderer) {
  auto gl = std::make_unique<Functions>();
  if (!gl->load_all()) return nullptr;
  const GLuint program = gl->build();
  if (program == 0) return nullptr;
  return std::unique_ptr<WindowShader>(new WindowShader(renderer, std::move(gl), program));
}

WindowShader::WindowShader(SDL_Renderer* renderer, std::unique_ptr<Functions> gl, GLuint program)
    : renderer_(renderer), gl_(std::move(gl)), program_(program) {}

WindowShader::~WindowShader() { gl_->delete_program(program_); }

bool WindowShader::draw(SDL_Texture* texture, const TextureArea& area, const ScreenRect& box) {
  SDL_RenderFlush(renderer_);  // the borders SDL cleared go first
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  float tex_w = 0, tex_h = 0;  // where the texture's pixels end in its coordinates
  // The size is tested before binding, so a failure here leaves no texture bound and no GL state
  // to restore.
  if (out_w <= 0 || out_h <= 0 || SDL_GL_BindTexture(texture, &tex_w, &tex_h) != 0) return false;
  // A rectangle texture (coordinates in pixels) is not one the program's sampler reads.
  if (tex_w > 1 || tex_h > 1) {
    SDL_GL_UnbindTexture(texture);
    return false;
  }
  GLint program = 0, viewport[4] = {};
  gl_->get_integerv(GL_CURRENT_PROGRAM, &program);
  gl_->get_integerv(GL_VIEWPORT, viewport);
  // Clip space must span the whole output for the conversions below to hold.
  gl_->viewport(0, 0, out_w, out_h);
  gl_->use_program(program_);

  // The box in clip space, the window's top at +1.
  const auto clip_x = [&](int x) {
    // In an output 800 wide, x = 100 gives 2 * 100 / 800 - 1 = -0.75.
    return 2 * static_cast<float>(x) / static_cast<float>(out_w) - 1;
  };
  const auto clip_y = [&](int y) {
    // Window rows count downwards and clip space upwards, hence the subtraction: at a height of
    // 600, y = 150 gives 0.5.
    return 1 - 2 * static_cast<float>(y) / static_cast<float>(out_h);
  };
  const float x0 = clip_x(box.x), x1 = clip_x(box.x + box.w);
  const float y0 = clip_y(box.y), y1 = clip_y(box.y + box.h);
  // A texture padded to a power of two holds the picture in its first tex_w x tex_h.
  const float u0 = area.u0 * tex_w, u1 = area.u1 * tex_w;
  // For a texture 322 wide padded to 512, tex_w is 322/512, so an area starting at 1/322 starts at
  // 1/512 here.
  const float v0 = area.v0 * tex_h, v1 = area.v1 * tex_h;
  // Two triangles turning the same way: Mesa's software rasteriser takes such a pair for a
  // rectangle.
  const struct {
    float u, v, x, y;
  } corners[6] = {{u0, v0, x0, y0}, {u1, v0, x1, y0}, {u0, v1, x0, y1},
                  {u1, v0, x1, y0}, {u1, v1, x1, y1}, {u0, v1, x0, y1}};
  gl_->begin(GL_TRIANGLES);
  for (const auto& c : corners) {
    // The coordinate goes first, because glVertex2f emits the corner with whichever one is
    // current.
    gl_->tex_coord(c.u, c.v);
    gl_->vertex(c.x, c.y);
  }
  gl_->end();

  // SDL's renderer remembers the state it last set, so its next drawing relies on finding it
  // unchanged.
  gl_->use_program(static_cast<GLuint>(program));
  gl_->viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  SDL_GL_UnbindTexture(texture);
  return true;
}

}  // namespace plovika::host
