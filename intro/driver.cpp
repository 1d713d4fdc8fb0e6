#include "intro/driver.h"

#include <memory>

#include "formats/tail_layout.h"
#include "intro/autodetect.h"
#include "intro/end_screen.h"
#include "intro/fire.h"
#include "intro/palette.h"
#include "intro/palette_a.h"
#include "intro/pictures.h"
#include "intro/random.h"
#include "intro/retrace.h"
#include "intro/scroller.h"
#include "intro/setup_screen.h"
#include "intro/sound_config.h"
#include "intro/startup.h"
#include "intro/tail_stream.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "sound/system/music.h"

namespace plovika::intro {

namespace {

constexpr uint16_t kMasterMask = 0x21;
// IRQ 1 (keyboard), 3, 4 and 7 masked; 0, 2 (the second controller's cascade, which carries
// the music's clock interrupt), 5 and 6 open. From here on keys are read from port 60h.
constexpr uint8_t kPlayingMask = 0x9A;
constexpr uint16_t kKeyboardData = 0x60;
constexpr uint8_t kEscPress = 0x01;
constexpr uint8_t kFadeFrames = 205;
constexpr uint8_t kGraphicsMode = 0x13;
constexpr uint8_t kTextMode = 0x03;

class Intro {
 public:
  Intro(Machine& m, const IntroHooks& hooks) : m_(m), hooks_(hooks), sound_(m), tail_(m) {}

  void run() {
    write_banner(m_);
    check_processor(m_);
    BusyDelay(m_, 150);
    if (has_setup_switch(m_.dos().command_tail())) {
      SetupScreen(m_, config_);
    } else {
      Autodetect(m_, config_);
    }
    m_.out8(kMasterMask, kPlayingMask);
    BusyDelay(m_, 500);
    if (has_sound()) {
      sound_.MusicInit(config_.port, config_.dma, config_.rate, config_.irq, config_.card);
      sound_.MusicLoad(kExecutableName, -formats::kTailModuleBytes, config_.card);
      set_volume(255);
    }
    tail_.open();
    BuildBounceTable(scroll_.bounce_table);
    scroll_.bounce_index = 0;
    DosTime t = m_.dos().time_of_day();
    random_.seed(static_cast<uint32_t>(t.hour) << 24 | static_cast<uint32_t>(t.minute) << 16 |
                 static_cast<uint32_t>(t.second) << 8 | t.hundredths);
    enter_graphics();
    ShowTitlePicture(m_, tail_);
    SetPalette(m_, kPaletteA);
    DropLogo(m_, tail_);
    DrawCaptionA(m_, tail_);
    DrawCaptionB(m_, tail_);
    fade_level_ = kFadeFrames;
    scroll_.position = 0;
    scroll_.glyph_column = 0;
    if (has_sound()) {
      sound_.MusicStart(config_.card);
      music_started_ = true;
    }
    frame_loop();
    shut_down();
  }

 private:
  bool has_sound() const { return config_.card != kCardNone; }

  void enter_graphics() {
    m_.vga().set_mode(kGraphicsMode);
    // A failing tail read in graphics mode would leave its report unreadable: stop the music,
    // go back to text mode and open the interrupt mask first.
    tail_.set_before_failure([this] {
      stop_music();
      m_.vga().set_mode(kTextMode);
      m_.out8(kMasterMask, 0);
    });
  }

  void set_volume(uint8_t volume) {
    if (hooks_.music_volume) hooks_.music_volume(volume);
    sound_.MusicSetVolume(volume, config_.card);
  }

  void stop_music() {
    if (music_started_) sound_.MusicStop(config_.card);
    music_started_ = false;
  }

  // One pass per displayed frame: all computation before the retrace wait, all video writes
  // right after it.
  void frame_loop() {
    uint32_t frame = 0;
    do {
      FireSparks(fire_, fade_level_, random_);
      FireStep(fire_);
      uint8_t row = bounce_row(scroll_);
      ScrollStep(scroll_);
      WaitRetrace(m_);
      FireDraw(fire_, m_);
      ScrollDraw(scroll_, m_, row);
      palette_switch_for_text_position(m_, scroll_.position);
      ScrollAdvance(scroll_);
      bounce_advance(scroll_);
      if (m_.in8(kKeyboardData) == kEscPress) esc_seen_ = true;
      if (esc_seen_) {
        --fade_level_;
        if (has_sound()) {
          auto volume = static_cast<int16_t>(int16_t{fade_level_} * 51 / 41);
          set_volume(static_cast<uint8_t>(volume));
        }
      }
      if (hooks_.after_frame) hooks_.after_frame({++frame, fade_level_, esc_seen_});
    } while (fade_level_ != 0);
  }

  void shut_down() {
    if (has_sound()) stop_music();
    FadeOut(m_);
    m_.vga().set_mode(kTextMode);
    // The music is stopped and the text mode is back; a failing end screen must still not
    // leave DOS with the keyboard's interrupt line masked.
    tail_.set_before_failure([this] { m_.out8(kMasterMask, 0); });
    ShowEndScreen(m_, tail_);
    m_.out8(kMasterMask, 0);
    m_.dos().exit(0);
  }

  Machine& m_;
  const IntroHooks& hooks_;
  SoundConfig config_;
  SoundSystem sound_;
  TailStream tail_;
  Random random_;
  FireGrid fire_;
  Scroller scroll_;
  uint8_t fade_level_ = kFadeFrames;
  bool esc_seen_ = false;
  bool music_started_ = false;
};

}  // namespace

void run_intro(Machine& m, const IntroHooks& hooks) {
  // The effects' grids and strips are large; keep them off the stack.
  auto intro = std::make_unique<Intro>(m, hooks);
  intro->run();
}

}  // namespace plovika::intro
