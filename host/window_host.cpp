#include "host/window_host.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "host/picture_box.h"
#include "host/video_pipe.h"
#include "host/window_keys.h"
#include "host/window_picture.h"
#include "platform/machine.h"

namespace plovika::host {

namespace {

constexpr int kStartScale = 3;  // the window opens at three times the box unit, if it fits

// Audio: playback starts once this much is queued, and the queue is steered towards that
// level; the machine waits while more than kAudioMaxLead is queued. So the sound stays a few
// tens of milliseconds behind the picture, and the device's clock, which drifts from ours,
// never lets the queue run dry or grow without end.
constexpr int kAudioStartMs = 60;
constexpr int kAudioSteerMs = 15;  // dead band around the start level
constexpr int kAudioMaxLeadMs = 150;
constexpr auto kAudioNudge = std::chrono::milliseconds(1);
constexpr uint32_t kWantedDeviceRate = 48000;

// Behind real time by more than this (a stall, a dragged window), the clock is not caught up
// by running fast: it just starts again from here.
constexpr auto kMaxLag = std::chrono::milliseconds(250);
constexpr auto kPollInterval = std::chrono::milliseconds(2);
constexpr auto kPaceSlack = std::chrono::milliseconds(4);

// While it lives, what libraries print to standard error goes nowhere: looking for a sound
// device where there is none makes the audio libraries print line after line, when SDL's own
// error says what went wrong in one.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(STDERR_FILENO)) {
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

SDL_AudioSpec wanted_audio() {
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(kWantedDeviceRate);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 512;
  return want;
}

// Opens the sound device quietly; 0 with SDL's error set when there is none.
SDL_AudioDeviceID open_audio_device(SDL_AudioSpec& have) {
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  const SDL_AudioSpec want = wanted_audio();
  return SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
}

}  // namespace

std::string sound_device_problem() {
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = open_audio_device(have);
  std::string problem = device ? "" : SDL_GetError();
  if (device) SDL_CloseAudioDevice(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (!device && problem.empty()) problem = "no sound device";
  return problem;
}

bool display_named() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

namespace {

// When the named display cannot be reached, SDL falls back to drivers that show nothing.
bool video_shows() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
}

// True when the renderer draws with OpenGL on a rasteriser that runs on the processor, as
// Mesa's llvmpipe and softpipe do on a machine or a virtual X server without a graphics card.
bool draws_on_processor(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
    return false;
  }
  using GetString = const GLubyte*(APIENTRY*)(GLenum);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const GLubyte* name = get_string ? get_string(GL_RENDERER) : nullptr;
  if (!name) return false;
  const std::string rasteriser(reinterpret_cast<const char*>(name));
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer"}) {
    if (rasteriser.find(soft) != std::string::npos) return true;
  }
  return false;
}

// SDL's first choice, unless that is OpenGL drawn by the processor: there SDL's own software
// renderer shows the same picture for less CPU time (the intro's fire in a 960 x 720 window
// under Xvfb: 7 to 9% of a core against 9 to 9.4%; level at 640 x 480). A renderer named in
// the environment (SDL_RENDER_DRIVER) is always the one used.
SDL_Renderer* create_renderer(SDL_Window* window) {
  SDL_Renderer* first = SDL_CreateRenderer(window, -1, 0);
  const char* named = std::getenv("SDL_RENDER_DRIVER");
  if (!first || (named && *named) || !draws_on_processor(first)) return first;
  SDL_DestroyRenderer(first);
  if (SDL_Renderer* software = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE)) {
    return software;
  }
  return SDL_CreateRenderer(window, -1, 0);
}

}  // namespace

bool window_available() {
  if (!display_named()) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const bool shows = video_shows();
  // A display that shows keeps this connection until the window opens on it: an X server
  // whose last client leaves starts over, and a window asked for meanwhile finds no display
  // (a bare virtual server has no other client). SDL_Quit at the host's end closes it.
  if (!shows) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return shows;
}

std::unique_ptr<WindowHost> WindowHost::open(Machine& m, const HostSettings& settings,
                                             std::string& error) {
  std::unique_ptr<WindowHost> host(new WindowHost(m, settings));
  if (!host->open(error)) return nullptr;
  return host;
}

WindowHost::WindowHost(Machine& m, const HostSettings& settings)
    : m_(m), settings_(settings), keys_(m) {}

bool WindowHost::open(std::string& error) {
  if (settings_.audio_only) {  // a player command that needs no picture (or has no display)
    open_audio();
    last_poll_ = Clock::now();
    return true;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display: ") + SDL_GetError();
    return false;
  }
  if (!video_shows()) {
    error = "no display to open a window on";
    return false;
  }
  int scale = kStartScale;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    while (scale > 1 && (scale * kBoxUnitW > usable.w || scale * kBoxUnitH > usable.h)) --scale;
  }
  // SDL's renderers draw no depth, and Mesa's software rasteriser takes its fast path for
  // rectangles only without a depth buffer (SDL asks for one by default).
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  window_ = SDL_CreateWindow("PLOVIKA", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             scale * kBoxUnitW, scale * kBoxUnitH,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  // The software renderer draws straight into the window's pixels; left to itself, SDL would
  // put a second, accelerated renderer under it, which without a graphics card is Mesa's
  // software rasteriser copying every frame once more. A setting in the environment wins.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  // Mesa's software rasteriser splits each frame over a thread per core, and on an otherwise
  // idle machine the threads cost more in waking each other than the drawing saves: one thread
  // draws the picture for about half the CPU time. A setting in the environment wins.
  setenv("LP_NUM_THREADS", "1", 0);
  if (window_) renderer_ = create_renderer(window_);
  if (!renderer_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  shown_ = std::make_unique<WindowPicture>(renderer_);
  x11_watch_ = std::make_unique<X11WindowWatch>(window_);
  SDL_StopTextInput();
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  keys_.feeder().play(settings_.keys);
  open_audio();
  if (!start_video(error)) return false;
  last_poll_ = Clock::now();
  return true;
}

bool WindowHost::start_video(std::string& error) {
  if (settings_.video_file.empty()) return true;
  std::string message;
  video_ = VideoPipe::start(settings_.video_file, progress_, message, error);
  if (!message.empty()) std::fprintf(stderr, "plovika: %s\n", message.c_str());
  if (!error.empty()) return false;
  if (video_ && !audio_device_) {
    std::fprintf(stderr, "plovika: the video is recorded without sound, as none is played\n");
  }
  return true;
}

void WindowHost::open_audio() {
  SDL_AudioSpec have{};
  audio_device_ = open_audio_device(have);
  if (audio_device_ == 0) {
    std::fprintf(stderr, "plovika: no sound: %s\n", SDL_GetError());
    return;
  }
  device_rate_ = static_cast<uint32_t>(have.freq);
  mixer_ = std::make_unique<LineMixer>(device_rate_);
  for (AudioSource card : fitted_cards(m_)) mixer_->join(card);
}

WindowHost::~WindowHost() {
  if (audio_device_) SDL_CloseAudioDevice(audio_device_);
  if (x11_watch_ && x11_watch_->gone()) {
    // The X window is no more, and SDL's teardown would wait for X to confirm it was hidden,
    // which never comes. The process is about to end; X frees the rest with the connection.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    (void)shown_.release();  // its texture too, with the renderer it belongs to
    return;
  }
  shown_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  x11_watch_.reset();  // before SDL lets go of its display
  SDL_Quit();
}

// --- picture ---

bool WindowHost::wants_picture(uint64_t retrace) {
  (void)retrace;
  return renderer_ != nullptr;
}

void WindowHost::frame(const Frame& f) {
  // Show the frame when its moment has come, not when the machine got there.
  hold_to_real_time(f.at);
  if (!f.picture) return;
  // A picture like the one shown needs no new upload, draw or present.
  if (f.picture->width != picture_.width || f.picture->height != picture_.height ||
      f.picture->rgb != picture_.rgb) {
    picture_ = *f.picture;  // kept to draw again when the window is resized or uncovered
    present();
  }
  if (video_) video_->frame(picture_);  // the window shows it until the next retrace
}

void WindowHost::present() {
  if (!renderer_ || picture_.width <= 0 || picture_.height <= 0) return;
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  const ScreenRect box = picture_box(out_w, out_h, settings_.fit_scale);
  if (box.x > 0 || box.y > 0 || box.w < out_w || box.h < out_h) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);  // the borders around the box
  }
  // Only the emulated picture goes up; the renderer scales it into the box as it draws.
  shown_->draw(picture_, box);
  SDL_RenderPresent(renderer_);
}

void WindowHost::toggle_fullscreen() {
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
}

// --- keyboard ---

void WindowHost::on_key(const SDL_KeyboardEvent& e) {
  const bool press = e.type == SDL_KEYDOWN;
  if (e.keysym.scancode == SDL_SCANCODE_RETURN && (press || swallow_enter_up_)) {
    if (press && (e.keysym.mod & KMOD_ALT)) {
      if (!e.repeat) toggle_fullscreen();
      swallow_enter_up_ = true;
      return;
    }
    if (!press) {
      swallow_enter_up_ = false;
      return;
    }
  }
  const ScanKey* k = window_key(e.keysym.scancode);
  // Held keys repeat as make codes, as a keyboard's typematic repeat does.
  if (k) keys_.send(k->code, k->extended, press);
}

void WindowHost::poll_events() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        closed_ = true;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        on_key(e.key);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) keys_.release_all();
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          present();
        }
        break;
      default:
        break;
    }
  }
  if (x11_watch_ && x11_watch_->gone()) closed_ = true;
}

// --- sound ---

void WindowHost::card_audio(AudioSource source, const int16_t* frames, size_t count,
                            uint32_t rate) {
  if (!audio_device_ || count == 0 || rate == 0) return;
  converted_.clear();
  mixer_->add(source, frames, count, rate, converted_);
  if (converted_.empty()) return;
  if (video_) video_->audio(converted_.data(), converted_.size() / 2);
  SDL_QueueAudio(audio_device_, converted_.data(),
                 static_cast<uint32_t>(converted_.size() * sizeof(int16_t)));
  const uint32_t queued_ms = SDL_GetQueuedAudioSize(audio_device_) * 1000 / (device_rate_ * 4);
  if (!audio_playing_) {
    if (queued_ms >= kAudioStartMs) {
      SDL_PauseAudioDevice(audio_device_, 0);
      audio_playing_ = true;
    }
    return;
  }
  // Measured right after a block came in, the queue is at its fullest: steer that level by
  // moving the real-time origin a millisecond at a time, too little to see or hear.
  if (queued_ms + kAudioSteerMs < kAudioStartMs) {
    real_origin_ -= kAudioNudge;
  } else if (queued_ms > kAudioStartMs + kAudioSteerMs) {
    real_origin_ += kAudioNudge;
  }
}

void WindowHost::hold_audio_lead() {
  if (!audio_playing_) return;
  const uint32_t max_bytes = device_rate_ * 4 * kAudioMaxLeadMs / 1000;
  // The sound device's clock and ours drift apart a little; when the queue grows too long, the
  // machine waits for the device, and the real-time origin moves with the wait.
  for (int i = 0; i < 200 && SDL_GetQueuedAudioSize(audio_device_) > max_bytes; ++i) {
    auto before = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    real_origin_ += Clock::now() - before;
  }
}

// --- time ---

void WindowHost::hold_to_real_time(Time now, std::chrono::nanoseconds slack) {
  auto real = Clock::now();
  if (!clock_started_) {
    clock_started_ = true;
    real_origin_ = real;
    virtual_origin_ = now;
    return;
  }
  auto virtual_elapsed = std::chrono::nanoseconds((now - virtual_origin_) / kNanosecond);
  auto ahead = virtual_elapsed - (real - real_origin_);
  if (ahead > slack) {
    std::this_thread::sleep_for(ahead);
  } else if (-ahead > kMaxLag) {
    // The window stood still that long, and the sound ran dry: the recording holds the picture.
    if (video_) video_->hold(picture_, now, -ahead.count() * kNanosecond, device_rate_);
    real_origin_ = real;
    virtual_origin_ = now;
  }
  hold_audio_lead();
}

bool WindowHost::finish(std::string& error) {
  if (!video_) return true;
  const bool ok = video_->finish(device_rate_, error);
  if (ok) std::fprintf(stderr, "plovika: wrote %s\n", video_->summary().c_str());
  video_.reset();
  return ok;
}

void WindowHost::pace(Time now) {
  // Between frames the machine may run a few milliseconds ahead: sleeping every millisecond
  // of virtual time would wake the process a thousand times a second.
  hold_to_real_time(now, kPaceSlack);
  auto real = Clock::now();
  if (real - last_poll_ >= kPollInterval) {
    last_poll_ = real;
    poll_events();
  }
  if (closed_) throw MachineStopped{MachineStopped::Why::kClosed};
  stop_if_signalled();
}

}  // namespace plovika::host
