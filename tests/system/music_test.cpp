// The sound system interface: each operation reaches the back-end of its card type; card type
// 3 is silence that touches nothing; a card that is not where the settings say leaves the
// intro running silently.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/module_writer.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "sound/system/music.h"
#include "tests/support/sb_support.h"

namespace plovika {
namespace {

// Takes a SoundSystem through the life of a song and checks what each step does and leaves behind.
// Some tests run real back-ends on an emulated machine and compare its interrupt vectors and count
// of memory blocks with what they should be; vectors_of takes the snapshot of the 256 vectors for
// them. Others plug in a back-end that writes its calls to a log and compare that log entry by
// entry, so the order of calls counts too. The card type goes with each operation again, and the
// tests check that it picks the player anew. Two table tests check the choice of player and the
// rates without a SoundSystem.
std::vector<IsrVector> vectors_of(const Machine& m) {
  std::vector<IsrVector> v;
  for (int n = 0; n < 256; ++n) v.push_back(m.vector(static_cast<uint8_t>(n)));
  return v;
}

TEST(SoundSystem, NoCardTouchesNothing) {
  MachineConfig cfg;
  cfg.directory = PLOVIKA_BINARY_DIR;
  cfg.sound_blaster = kCardSbPro;
  Machine m(cfg);
  auto vectors = vectors_of(m);
  uint8_t masks[2] = {m.pic().master_mask(), m.pic().slave_mask()};
  // These 0xA0000 bytes are the 640 KB of conventional memory, copied whole so that one changed
  // byte is enough to fail the memcmp at the end.
  std::vector<uint8_t> low(m.memory().at(0), m.memory().at(0) + 0xA0000);
  Time t0 = m.now();
  {
    // The inner scope ends the SoundSystem before the checks, so whatever its destructor does is
    // measured as well.
    SoundSystem sound(m);
    sound.MusicInit(0x220, 1, 22000, 7, kCardNone);
    // The same file and offset do load in the GUS test below, so the count of zero opens comes
    // from the card type and not from a file that is missing.
    sound.MusicLoad("PLOVIKA.EXE", -99304, kCardNone);
    sound.MusicSetVolume(255, kCardNone);
    sound.MusicStart(kCardNone);
    sound.MusicSetVolume(100, kCardNone);
    sound.MusicStop(kCardNone);
  }
  // Every port access takes virtual time, so an unmoved clock means no port was touched.
  EXPECT_EQ(m.now(), t0);
  EXPECT_EQ(m.dos().opens_attempted(), 0);
  EXPECT_EQ(m.memory().blocks_in_use(), 0u);
  EXPECT_TRUE(vectors_of(m) == vectors);
  EXPECT_EQ(m.pic().master_mask(), masks[0]);
  EXPECT_EQ(m.pic().slave_mask(), masks[1]);
  EXPECT_EQ(std::memcmp(low.data(), m.memory().at(0), low.size()), 0);
}

// Runs the real Sound Blaster back-end on a file that does not exist. MusicStart must then leave
// the vectors alone, and MusicStop must still be called, as it has to free whatever MusicInit and
// the failed load took.
TEST(SoundSystem, FailedLoadPlaysNothingAndStopReleasesEverything) {
  MachineConfig cfg;
  cfg.directory = PLOVIKA_BINARY_DIR;
  cfg.sound_blaster = kCardSbPro;
  Machine m(cfg);
  auto vectors = vectors_of(m);
  SoundSystem sound(m);
  sound.MusicInit(0x220, 1, 22000, 7, 1);
  sound.MusicLoad("NO-SUCH.MOD", -99304, 1);
  EXPECT_FALSE(sound.loaded());
  sound.MusicStart(1);
  EXPECT_TRUE(vectors_of(m) == vectors) << "nothing was installed";
  sound.MusicStop(1);
  EXPECT_EQ(m.memory().blocks_in_use(), 0u);
}

// Writes every call it gets into a shared log, under its own name.
class LoggingBackend final : public MusicBackend {
 public:
  // The log is held by reference and must outlive the back-end. The tests declare it before the
  // SoundSystem, so it is destroyed after it. `loads` is the fixed answer of load(), which lets a
  // test fail a load without any file.
  LoggingBackend(std::vector<std::string>& log, std::string name, bool loads)
      : log_(log), name_(std::move(name)), loads_(loads) {}
  // std::to_string turns the one-byte arguments into decimal numbers, not characters, and the port
  // is decimal too: 0x240 is logged as 576.
  void init(uint16_t port, uint8_t dma, uint16_t rate, uint8_t irq, uint8_t card) override {
    put("init " + std::to_string(port) + " " + std::to_string(dma) + " " + std::to_string(rate) +
        " " + std::to_string(irq) + " " + std::to_string(card));
  }
  bool load(std::string_view file, int32_t offset) override {
    put("load " + std::string(file) + " " + std::to_string(offset));
    return loads_;
  }
  // The comma operator logs first and then yields true, so a start never fails here and a failed
  // load is the only failure these tests can set.
  bool start() override { return put("start"), true; }
  void stop() override { put("stop"); }
  void release() override { put("release"); }
  void set_volume(uint8_t v) override { put("volume " + std::to_string(v)); }

 private:
  void put(const std::string& what) { log_.push_back(name_ + " " + what); }
  std::vector<std::string>& log_;
  std::string name_;
  bool loads_;
};

// A sound system whose back-ends log into `log`; `loads` is what their loads answer.
SoundSystem logging_system(Machine& m, std::vector<std::string>& log, bool loads = true) {
  // The lambda is kept by the SoundSystem after this function returns. `loads` is therefore
  // captured by value, while `log` refers to the caller's own vector.
  return SoundSystem(m, [&log, loads](Machine&, Player player) -> std::unique_ptr<MusicBackend> {
    const char* name = player == Player::kGus ? "gus" : "sb";
    // Logging the making shows when a back-end is created and how often. A back-end made for
    // Player::kNone would appear as a further "make sb" and break the comparison.
    log.push_back(std::string("make ") + name);
    return std::make_unique<LoggingBackend>(log, name, loads);
  });
}

TEST(SoundSystem, CardTypesPickTheirPlayer) {
  struct Case {
    uint8_t card;
    Player player;
  } cases[] = {{0, Player::kGus},  {1, Player::kSb}, {2, Player::kSb},
               {3, Player::kNone}, {4, Player::kSb}, {255, Player::kSb}};
  for (const Case& c : cases) EXPECT_EQ(player_for(c.card), c.player) << int{c.card};
}

// Every card's back-end comes from the table and tells the rate its card plays: a Sound
// Blaster's time constant rounds it (a stereo card's, of twice the rate, coarser still), the
// others play the rate asked; no card gets a back-end that plays the song silently.
TEST(SoundSystem, EachCardsBackEndTellsTheRateItPlays) {
  // The Sound Blaster rates follow from a whole number of microseconds per sample. For 22000,
  // 1000000 / 22000 is cut to 45, and 1000000 / 45 gives 22222. In stereo the divisor comes from
  // 44000 and is cut to 22, which gives 45454 samples a second, or 22727 for each side.
  Machine m;
  struct Case {
    uint8_t card;
    uint16_t rate;
    uint32_t played;
  } cases[] = {{kCardSb, 22000, 22222},    {kCardSb, 11025, 11111},  {kCardSbPro, 22000, 22727},
               {kCardSbPro, 27903, 29411}, {kCardGus, 22000, 22000}, {kCardGus, 25000, 25000},
               {kCardNone, 22000, 22000},  {kCardNone, 11025, 11025}};
  for (const Case& c : cases) {
    const std::unique_ptr<MusicBackend> b = make_music_backend(m, player_for(c.card));
    ASSERT_TRUE(b) << int{c.card};
    EXPECT_NE(b->watch(), nullptr) << int{c.card};
    EXPECT_EQ(card_output_rate(c.card, c.rate), c.played) << int{c.card} << " " << c.rate;
  }
}

TEST(SoundSystem, EachOperationReachesTheBackEndOfItsCardType) {
  Machine m;
  std::vector<std::string> log;
  SoundSystem sound = logging_system(m, log);
  sound.MusicInit(0x240, 3, 11025, 5, kCardSb);
  sound.MusicLoad("SONG.MOD", -1000, kCardSb);
  // MusicInit was given kCardSb, yet no second "make sb" is expected: both card types lead to the
  // same player and so share one back-end.
  sound.MusicSetVolume(128, kCardSbPro);  // the same back-end as card type 2
  sound.MusicStart(kCardSb);
  // With kCardNone the call must leave no entry, even though a Sound Blaster back-end is playing
  // at this point.
  sound.MusicSetVolume(7, kCardNone);
  sound.MusicStop(kCardSb);
  // The stop before this released the first back-end, so another player can be made. The zero rate
  // and IRQ must arrive unchanged, and the volume after it must get through although nothing has
  // been loaded.
  sound.MusicInit(0x220, 1, 0, 0, kCardGus);
  sound.MusicSetVolume(9, kCardGus);
  sound.MusicStart(kCardNone);
  const std::vector<std::string> expected = {"make sb",
                                             "sb init 576 3 11025 5 2",
                                             "sb load SONG.MOD -1000",
                                             "sb volume 128",
                                             "sb start",
                                             "sb stop",
                                             "sb release",
                                             "make gus",
                                             "gus init 544 1 0 0 0",
                                             "gus volume 9"};
  // The log is compared while the SoundSystem still exists, so the expected list holds nothing
  // that its destructor might add.
  EXPECT_EQ(log, expected);
}

// After a load that answers false, the log must hold neither "sb start" nor "sb stop". The "sb
// release" must still come, because MusicInit has already made the back-end.
TEST(SoundSystem, AFailedLoadIsNeverStartedAndStopOnlyReleases) {
  Machine m;
  std::vector<std::string> log;
  SoundSystem sound = logging_system(m, log, false);
  sound.MusicInit(0x220, 1, 22000, 7, kCardSbPro);
  sound.MusicLoad("SONG.MOD", -1000, kCardSbPro);
  sound.MusicStart(kCardSbPro);
  EXPECT_FALSE(sound.playing());
  sound.MusicStop(kCardSbPro);
  const std::vector<std::string> expected = {"make sb", "sb init 544 1 22000 7 1",
                                             "sb load SONG.MOD -1000", "sb release"};
  EXPECT_EQ(log, expected);
}

TEST(SoundSystem, TheGusCardPlaysThroughItsVoicesAndStopGivesEverythingBack) {
  MachineConfig cfg;
  cfg.directory = PLOVIKA_BINARY_DIR;
  cfg.gus = true;
  Machine m(cfg);
  sbtest::PcmRecorder host;
  m.attach_host(&host);
  auto vectors = vectors_of(m);
  SoundSystem sound(m);
  sound.MusicInit(0x240, 5, 22000, 7, kCardGus);
  sound.MusicLoad("PLOVIKA.EXE", -99304, kCardGus);
  EXPECT_TRUE(sound.loaded());
  // An ASSERT, because the pointer is followed further down and a null one would crash the test
  // program instead of failing this test.
  ASSERT_NE(sound.watch(kCardGus), nullptr);
  sound.MusicSetVolume(255, kCardGus);
  sound.MusicStart(kCardGus);
  EXPECT_TRUE(sound.playing());
  m.advance(3 * kSecond);
  int peak = 0;
  // The magnitude is kept as an int, since that of -32768 does not fit in an int16_t.
  for (int16_t v : host.pcm) peak = std::max(peak, std::abs(int{v}));
  EXPECT_GT(peak, 1000);
  // Order and row are added because either can be 0 in a song that has moved on, as at order 1,
  // row 0. The sum is 0 only at the very first row.
  EXPECT_GT(sound.watch(kCardGus)->position().order + sound.watch(kCardGus)->position().row, 0);
  sound.MusicStop(kCardGus);
  EXPECT_TRUE(vectors_of(m) == vectors) << "the clock's vector is back";
  EXPECT_EQ(m.memory().blocks_in_use(), 0u);
}

TEST(SoundSystem, LoadGetsTheNameUpToItsZero) {
  test::ModuleWriter w;
  // With the extension this makes 251 + 4 = 255 characters. Adding "XYZ" gives 258, and cutting
  // that to 255 must lead back to the same file.
  const std::string long_name = std::string(251, 'L') + ".MOD";  // 255 characters
  struct Case {
    const char* what;
    std::string file;   // the name on disk
    std::string given;  // the name passed to the load
    bool loads;
  } cases[] = {
      {"plain", "SONG.MOD", "SONG.MOD", true},
      {"255 characters, whole", long_name, long_name, true},
      {"more than 255 characters are cut", long_name, long_name + "XYZ", true},
      {"a zero byte ends the name", "SONG.MOD", std::string("SONG.MOD\0JUNK", 13), true},
      {"nothing behind the zero is read", "SONG.MOD", std::string("SONG\0.MOD", 9), false},
  };
  for (const Case& c : cases) {
    test::TempModule file(w, c.file.c_str());
    MachineConfig cfg = file.config();
    cfg.sound_blaster = kCardSbPro;
    Machine m(cfg);
    SoundSystem sound(m);
    sound.MusicInit(0x220, 1, 22000, 7, 1);
    sound.MusicLoad(c.given, file.offset(), 1);
    EXPECT_EQ(sound.loaded(), c.loads) << c.what;
    // Also runs for the name that does not load, so the count of blocks must return to zero either
    // way.
    sound.MusicStop(1);
    EXPECT_EQ(m.memory().blocks_in_use(), 0u) << c.what;
  }
}

}  // namespace
}  // namespace plovika
