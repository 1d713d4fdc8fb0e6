// The whole intro on an emulated PC, with the program's own PLOVIKA.EXE: the start-up text,
// the frame loop and its fade after Esc, and the end in text mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "effects_fixture.h"
#include "host/key_feeder.h"
#include "host/key_script.h"
#include "intro/driver.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "tests/support/intro_exe.h"

namespace plovika::intro {
namespace {

// Console text, and the audio with the virtual moment each piece arrived.
struct ConsoleLog : HostSink {
  // audio() reads the clock through this pointer, so run_with_keys sets it before it attaches the
  // log to the machine.
  Machine* m = nullptr;
  std::string text;
  std::vector<int16_t> samples;  // interleaved stereo
  std::vector<Time> audio_time;  // one moment per stereo frame
  uint32_t rate = 0;
  void console(std::string_view utf8) override { text += utf8; }
  void audio(const int16_t* frames, size_t count, uint32_t r) override {
    // The last batch's rate is the one that stays, so after a run this is the rate the host heard
    // at the end.
    rate = r;
    samples.insert(samples.end(), frames, frames + 2 * count);
    // A whole batch shares one arrival time. Entry i belongs to samples 2 * i and 2 * i + 1, which
    // is how rms() finds the sound of a time span.
    audio_time.insert(audio_time.end(), count, m->now());
  }
};

// What a run leaves behind, copied out of the machine because the machine ends with run_with_keys.
// The status stays -1 if the intro returns without a ProgramExit, so a check for 0 or 1 also
// proves that the program ended by its own exit.
struct IntroRun {
  int status = -1;
  std::string console;
  std::vector<FrameReport> frames;
  std::vector<uint8_t> volumes;
  std::vector<Time> frame_time;
  uint8_t final_mode = 0;
  int final_rows = 0;
  uint8_t final_mask = 0xFF;        // the master interrupt controller's mask at the exit
  std::vector<bool> caption_b_lit;  // per frame: palette B's blues in the DAC
  std::vector<int16_t> audio;
  std::vector<Time> audio_time;
  uint32_t rate = 0;
};

// Boots a machine, plays the key script into it and runs the intro until it exits or the machine
// stops. Times in the script are virtual seconds. The hooks note the state after each frame while
// the intro runs; console, audio, video mode and interrupt mask are taken once it has ended,
// however it ended.
IntroRun run_with_keys(MachineConfig cfg, const std::string& script,
                       const std::vector<uint8_t>& early_bytes = {}) {
  // A directory of "." is replaced by the one that holds PLOVIKA.EXE; a test that sets its own, as
  // the read error test does, keeps it.
  if (cfg.directory == ".") cfg.directory = PLOVIKA_BINARY_DIR;
  Machine m(cfg);
  ConsoleLog log;
  log.m = &m;
  m.attach_host(&log);
  m.set_deadline(300 * kSecond);
  std::string error;
  auto actions = host::parse_key_script(script, error);
  EXPECT_TRUE(actions) << error;
  host::KeyFeeder keys(m);
  // Raw scan codes go in at half a second, the same moment at which the 8086 test's scripts press
  // their key.
  if (!early_bytes.empty()) keys.send(kSecond / 2, early_bytes);
  keys.play(*actions);
  IntroRun run;
  IntroHooks hooks;
  // These three lists grow together, so index i means the same frame in frames, frame_time and
  // caption_b_lit.
  hooks.after_frame = [&](const FrameReport& f) {
    run.frames.push_back(f);
    run.frame_time.push_back(m.now());
    run.caption_b_lit.push_back(m.vga().dac(191)[2] != 0);
  };
  hooks.music_volume = [&](uint8_t v) { run.volumes.push_back(v); };
  try {
    // The program's end arrives here as an exception. A stopped machine becomes status 124, which
    // no test expects, so a hung intro shows up as a failed status check with its console and
    // frames still there to look at.
    run_intro(m, hooks);
  } catch (const ProgramExit& e) {
    run.status = e.status;
  } catch (const MachineStopped&) {
    run.status = 124;
  }
  run.console = log.text;
  run.final_mode = m.vga().mode();
  run.final_rows = m.vga().text_rows();
  // Port 21h is the master controller's mask register; a set bit is a closed interrupt line, so 0
  // means that all eight are open.
  run.final_mask = m.in8(0x21);
  run.audio = std::move(log.samples);
  run.audio_time = std::move(log.audio_time);
  run.rate = log.rate;
  return run;
}

// Checks for the program file before each test, since run_with_keys uses the real one unless told
// otherwise.
class IntroRunTest : public ::testing::Test {
 protected:
  void SetUp() override { test_support::require_intro_exe(); }
};

// Counts the frames that report Esc as seen. A full fade gives 205: levels 204 down to 0, one per
// frame.
size_t frames_after_esc(const IntroRun& run) {
  size_t n = 0;
  for (const FrameReport& f : run.frames) n += f.esc_seen;
  return n;
}

TEST_F(IntroRunTest, WithoutSoundTheFadeRuns205FramesAndTheIntroEndsInText) {
  IntroRun run = run_with_keys({}, "3:space 14:esc");
  EXPECT_EQ(run.status, 0);
  const char* lines[] = {
      "\nA Velmora/Ostrevan Production\n", "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n\n",
      "\u2261 386+ Processor Detected\n", "\u2261 Autodetection in progress....\n",
      "\u2261 No Sound Card Found.\n\n"};
  size_t at = 0;
  for (const char* line : lines) {
    // Each search starts where the last line was found, so a line printed too early is not found
    // and the order is checked along with the text.
    size_t found = run.console.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " in order, in:\n" << run.console;
    at = found;
  }
  // rfind with position 0 can match only at the very start, so this asks whether the console
  // begins with the empty line.
  EXPECT_EQ(run.console.rfind("\nA Velmora", 0), 0u) << "an empty line comes first";
  ASSERT_FALSE(run.frames.empty());
  EXPECT_FALSE(run.frames.front().esc_seen);
  EXPECT_EQ(frames_after_esc(run), 205u) << "the frame that saw Esc and the 204 after it";
  EXPECT_EQ(run.frames.back().fade_level, 0);
  EXPECT_TRUE(run.volumes.empty()) << "no music call without a card";
  EXPECT_EQ(run.final_mode, 0x03);
  EXPECT_EQ(run.final_mask, 0) << "every interrupt line open again at the exit";
}

TEST_F(IntroRunTest, CaptionBShowsWhileTheTextStandsAtItsAnnouncement) {
  // Frame f feeds in text position (f - 1) / 8; palette B comes with position 331 and palette
  // A returns with 356, so caption B's blues are lit after frames 2,649 to 2,848 only.
  IntroRun run = run_with_keys({}, "3:space 50:esc");
  EXPECT_EQ(run.status, 0);
  // Esc comes 47 seconds after Space, at most about 3,290 frames at 70 a second. The run must get
  // past frame 2,848, or the check below would not see palette A return.
  ASSERT_GT(run.frames.size(), 3000u);
  for (size_t i = 0; i < run.frames.size(); ++i) {
    uint32_t f = run.frames[i].frame;
    ASSERT_EQ(run.caption_b_lit[i], f >= 2649 && f <= 2848) << "frame " << f;
  }
}

TEST_F(IntroRunTest, EndScreenReadErrorLeavesTheInterruptLinesOpen) {
  // Pictures so large that the tail's end comes inside the end screen: its read comes up
  // short after the music has stopped and the text mode is back.
  testing::FakeTail fake;
  fake.title = {320, 255, 1, 31};       // 81,600 pixels
  fake.caption_a = {300, 218, 1, 200};  // 65,400
  fake.caption_b = {200, 120, 191, 4};  // 24,000: the end screen starts 3,605 bytes before the end
  fake.cut = 395;                       // so the tail still starts behind the 2,000-byte program
  testing::TailDirectory dir(fake);
  MachineConfig cfg;
  cfg.directory = dir.path();
  // An 80 by 25 text screen takes 4,000 bytes. With 3,605 left before the end of the file, the
  // read comes up 395 bytes short.
  IntroRun run = run_with_keys(cfg, "3:space 8:esc");
  EXPECT_EQ(run.status, 100);
  EXPECT_NE(run.console.find("Runtime error 100 at "), std::string::npos) << run.console;
  // The full fade shows that the music and picture part ran to its end, so the mask checked below
  // is the one left after the loop and not the one from start-up.
  EXPECT_EQ(frames_after_esc(run), 205u) << "the error comes after the frame loop";
  EXPECT_EQ(run.final_mode, 0x03);
  EXPECT_EQ(run.final_mask, 0) << "the keyboard's line is not left masked for DOS";
}

TEST_F(IntroRunTest, EscHeldFromTheTitleFadesFromTheFirstFrame) {
  // Esc leaves the title picture and is still down when the loop starts.
  IntroRun run = run_with_keys({}, "3:esc+");
  EXPECT_EQ(run.status, 0);
  // The total is 205, not just the count after Esc: no frame ran before the fade began.
  ASSERT_EQ(run.frames.size(), 205u);
  EXPECT_TRUE(run.frames.front().esc_seen);
}

// On an 8086 the intro asks before it goes on. Either case of y continues; n and a bare Enter take
// the default, No, and end the program before the sound detection.
TEST_F(IntroRunTest, EightySixPromptAnswers) {
  struct Case {
    const char* key;
    bool goes_on;
  } cases[] = {{"y", true}, {"Y", true}, {"n", false}, {"enter", false}};
  for (const Case& c : cases) {
    MachineConfig cfg;
    cfg.cpu_8086 = true;
    // A capital Y: shift down, y down, y up, shift up.
    bool capital = c.key == std::string("Y");
    // The trailing space parts this key from the "3:space" that follows. For the capital the
    // prefix stays empty, as its four scan codes go in as early bytes: a release is the press code
    // plus 80h, so 15h down is 95h up.
    std::string script = capital ? "" : std::string("0.5:") + c.key + " ";
    IntroRun run = run_with_keys(
        cfg, script + "3:space 14:esc",
        capital ? std::vector<uint8_t>{0x2A, 0x15, 0x95, 0xAA} : std::vector<uint8_t>{});
    // Refusing is not an error: the status is 0 for all four answers, so the console text and the
    // frames have to tell them apart.
    EXPECT_EQ(run.status, 0) << c.key;
    EXPECT_NE(run.console.find("FATAL : You need a 386+ to run this!\nTry to run anyways (y/N) : "),
              std::string::npos)
        << c.key;
    EXPECT_EQ(run.console.find("386+ Processor Detected"), std::string::npos);
    if (c.goes_on) {
      // A small y is echoed as a capital too, so both accepted answers leave the same text.
      EXPECT_NE(run.console.find("(y/N) : Y\nOK..... it's your computer!\n"), std::string::npos)
          << run.console;
      EXPECT_EQ(frames_after_esc(run), 205u) << c.key;
    } else {
      EXPECT_TRUE(run.frames.empty()) << c.key;
      EXPECT_EQ(run.console.find("OK....."), std::string::npos) << c.key;
      EXPECT_EQ(run.console.find("Autodetection"), std::string::npos) << c.key;
    }
  }
}

// Root mean square of the audio that arrived between two moments.
double rms(const IntroRun& run, Time from, Time to) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = 0; i < run.audio_time.size(); ++i) {
    // The span includes from but not to. A span without audio gives 0, so a silence check passes
    // when no sound arrived at all, while a check that music is heard fails.
    if (run.audio_time[i] < from || run.audio_time[i] >= to) continue;
    for (int c = 0; c < 2; ++c) sum += double(run.audio[2 * i + c]) * run.audio[2 * i + c];
    n += 2;
  }
  return n ? std::sqrt(sum / double(n)) : 0.0;
}

// The card is a Sound Blaster Pro whatever the string says; the BLASTER text alone decides where
// the intro looks for it.
MachineConfig default_sound_machine(const char* blaster) {
  MachineConfig cfg;
  cfg.sound_blaster = kCardSbPro;
  cfg.environment = {std::string("BLASTER=") + blaster};
  return cfg;
}

TEST_F(IntroRunTest, MusicPlaysAndFadesWithTheFire) {
  IntroRun run = run_with_keys(default_sound_machine("A220 I7 D1 T4"), "3:space 20:esc");
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.volumes.size(), 206u) << "255 before the start, then one per fade frame";
  EXPECT_EQ(run.volumes.front(), 255);
  std::vector<uint8_t> fade(run.volumes.begin() + 1, run.volumes.end());
  for (size_t i = 0; i < fade.size(); ++i) {
    // 51 / 41 scales level 204 to nearly full volume: 204 * 51 / 41 is 253 and 200 * 51 / 41 is
    // 248 after rounding down. The size check above keeps i at 204 or less; beyond that the
    // unsigned 204 - i would wrap.
    EXPECT_EQ(fade[i], (204 - i) * 51 / 41) << i;
  }
  EXPECT_EQ(fade[0], 253);
  EXPECT_EQ(fade[4], 248);
  EXPECT_EQ(fade.back(), 0);
  ASSERT_FALSE(run.audio.empty());
  Time start = run.frame_time.front();
  // The first frame that saw Esc bounds the stretch at full volume, so the fade does not lower the
  // level measured for the music.
  Time fade_start = 0;
  for (size_t i = 0; i < run.frames.size(); ++i) {
    if (run.frames[i].esc_seen) {
      fade_start = run.frame_time[i];
      break;
    }
  }
  Time end = run.frame_time.back();
  EXPECT_LT(rms(run, 0, start - kSecond), 1.0) << "silence before the music starts";
  double playing = rms(run, start + 5 * kSecond, fade_start);
  EXPECT_GT(playing, 500.0) << "the music is heard";
  double late = rms(run, end - kSecond / 2, end);
  // The limit is a twentieth of this run's own playing level, so it does not depend on how loud
  // the music is.
  EXPECT_LT(late, playing / 20) << "it has faded with the fire";
}

TEST_F(IntroRunTest, CardMissingWhereBlasterPointsRunsSilently) {
  // The same card plays in the test above with A220. Here BLASTER names 240h, where no card
  // answers, and the intro must still show its full fade and end in text mode.
  IntroRun run = run_with_keys(default_sound_machine("A240 I7 D1 T4"), "3:space 14:esc");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(frames_after_esc(run), 205u);
  EXPECT_EQ(run.final_mode, 0x03);
  EXPECT_LT(rms(run, 0, run.frame_time.back()), 1.0);
}

// The set-up screen's runs: "-s" or "/S" in the command tail and a key script.
MachineConfig setup_machine(std::vector<std::string> environment, const char* tail = "-s") {
  MachineConfig cfg;
  cfg.sound_blaster = kCardSbPro;
  cfg.environment = std::move(environment);
  cfg.command_line = tail;
  return cfg;
}

TEST_F(IntroRunTest, SetupOkOnTheBlasterPresetPlaysOnTheSoundBlasterPro) {
  // O and Enter accept the form as it was filled in from BLASTER.
  IntroRun run = run_with_keys(setup_machine({"BLASTER=A220 I7 D1 T4"}),
                               "1:o 1.2:enter 4:space 20:esc");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console.find("Autodetection"), std::string::npos) << "the form instead";
  ASSERT_EQ(run.volumes.size(), 206u);
  ASSERT_FALSE(run.frames.empty());
  EXPECT_GT(rms(run, run.frame_time.front() + 5 * kSecond, run.frame_time.front() + 10 * kSecond),
            500.0);
  EXPECT_GT(run.rate, 21000u) << "the preset's 22,000 Hz, as near as the card's clock comes";
}

TEST_F(IntroRunTest, SetupRateTypedInReachesTheCard) {
  // R and Enter open the rate field, the digits spell 11025, Enter closes it, and O with Enter
  // accepts the form.
  IntroRun run = run_with_keys(
      setup_machine({"BLASTER=A220 I7 D1 T4"}),
      "1:r 1.2:enter 1.4:1 1.5:1 1.6:0 1.7:2 1.8:5 2:enter 2.3:o 2.5:enter "
      "5:space 16:esc");
  EXPECT_EQ(run.status, 0);
  // The card's time constant counts whole microseconds, so 11,025 Hz cannot be met exactly:
  // 1,000,000 / 90 is 11,111 and 1,000,000 / 91 is 10,989. Both lie inside these limits, and the
  // preset's 22,000 lies well outside.
  EXPECT_GT(run.rate, 10500u);
  EXPECT_LT(run.rate, 11600u) << "11,025 Hz as the card's time constant gives it";
  ASSERT_FALSE(run.frames.empty());
  EXPECT_GT(rms(run, run.frame_time.front() + 5 * kSecond, run.frame_time.front() + 10 * kSecond),
            500.0);
}

TEST_F(IntroRunTest, SetupEscEndsWithStatusOneInTwentyFiveRows) {
  IntroRun run = run_with_keys(setup_machine({"BLASTER=A220 I7 D1 T4"}, "/S"), "1:esc");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.final_mode, 0x03);
  // Mode 03h alone does not settle this, because a VGA can show more rows in the same mode with a
  // smaller font.
  EXPECT_EQ(run.final_rows, 25);
  EXPECT_TRUE(run.frames.empty());
  EXPECT_TRUE(run.volumes.empty()) << "no music call after a cancelled set-up";
  EXPECT_EQ(run.console.find("Autodetection"), std::string::npos);
}

TEST_F(IntroRunTest, SetupWithoutEnvironmentRightThenEnterRunsSilent) {
  IntroRun run = run_with_keys(setup_machine({}), "1:right 1.2:enter 3:space 14:esc");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.volumes.empty()) << "card 3: no music call";
  EXPECT_EQ(frames_after_esc(run), 205u);
  EXPECT_EQ(run.final_mode, 0x03);
  EXPECT_LT(rms(run, 0, run.frame_time.back()), 1.0);
}

TEST_F(IntroRunTest, SetupCardZeroFromUltrasndPlaysThroughTheGusCard) {
  // Both variables are set, and ULTRASND must win. Its DMA channel 1 has to agree with gus_dma
  // below.
  MachineConfig cfg = setup_machine({"ULTRASND=240,1,1,11,7", "BLASTER=A220 I7 D1 T4"});
  cfg.sound_blaster = kCardNone;  // the gus card alone, so the host hears one card
  cfg.gus = true;
  cfg.gus_dma = 1;
  IntroRun run = run_with_keys(cfg, "1:o 1.2:enter 3:space 14:esc");
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.volumes.size(), 206u);
  EXPECT_EQ(run.volumes.front(), 255);
  ASSERT_FALSE(run.frames.empty());
  EXPECT_EQ(run.rate, 44100u) << "the gus card's rate with 14 voices, not the Sound Blaster's";
  const Time first = run.frame_time.front();
  EXPECT_GT(rms(run, first + 5 * kSecond, first + 10 * kSecond), 300.0);
}

TEST_F(IntroRunTest, UltrasndPlaysThroughTheGusCardAndFadesWithTheFire) {
  MachineConfig cfg;
  cfg.gus = true;
  cfg.environment = {"ULTRASND=240,5,5,11,7"};
  IntroRun run = run_with_keys(cfg, "3:space 20:esc");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.console.find("Gravis Ultrasound Detected!"), std::string::npos) << run.console;
  ASSERT_EQ(run.volumes.size(), 206u);
  ASSERT_FALSE(run.frames.empty());
  EXPECT_EQ(run.rate, 44100u);
  Time start = run.frame_time.front(), end = run.frame_time.back();
  Time fade_start = 0;
  // The loop stops at the first frame that saw Esc; 0 stands for "not found yet", which works
  // because no frame is shown at time 0.
  for (size_t i = 0; i < run.frames.size() && fade_start == 0; ++i) {
    if (run.frames[i].esc_seen) fade_start = run.frame_time[i];
  }
  double playing = rms(run, start + 5 * kSecond, fade_start);
  EXPECT_GT(playing, 1000.0) << "the music is heard";
  // Before the music only the stopped voices' hold at the player's silent volume sounds.
  EXPECT_LT(rms(run, 0, start - kSecond), playing / 20) << "nothing before the music starts";
  // Halfway through the fade the interface volume is near 128, the player's scale near 64.
  double halfway = rms(run, fade_start + (end - fade_start) / 2 - kSecond / 4,
                       fade_start + (end - fade_start) / 2 + kSecond / 4);
  EXPECT_LT(halfway, playing * 0.8);
  EXPECT_LT(rms(run, end - kSecond / 2, end), playing / 20) << "it has faded with the fire";
}

}  // namespace
}  // namespace plovika::intro
