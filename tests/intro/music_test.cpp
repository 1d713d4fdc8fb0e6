// The sound system interface: card type 3 is silence that touches nothing; a card that is
// not where the settings say leaves the intro running silently.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/machine.h"
#include "sound/music.h"
#include "sound/sb/sb_player.h"
#include "tests/sound/module_writer.h"

namespace plovika {
namespace {

// The tests drive SoundSystem through the calls the intro makes, in the order init, load, volume,
// start, stop, and then look at what the machine and the Sound Blaster player were left with. The
// card type goes along with each call and picks the player, so the same calls can be silent or
// reach a card. To prove that nothing was touched, a test compares the machine before and after;
// this function takes the copy of all 256 interrupt vectors for that.
std::vector<IsrVector> Vectors(const Machine& m) {
  std::vector<IsrVector> v;
  for (int n = 0; n < 256; ++n) v.push_back(m.vector(static_cast<uint8_t>(n)));
  return v;
}

TEST(SoundSystem, NoCardTouchesNothing) {
  MachineConfig cfg;
  cfg.directory = PLOVIKA_BINARY_DIR;
  // A card is fitted and the file's directory is set, so the silence must come from card type 3
  // and not from missing hardware.
  cfg.sound_blaster = SoundBlasterModel::kSbPro2;
  Machine m(cfg);
  auto vectors = Vectors(m);
  uint8_t masks[2] = {m.pic().master_mask(), m.pic().slave_mask()};
  // A copy of the first 640 KiB, not a pointer to it, so that later writes show up in the
  // comparison.
  std::vector<uint8_t> low(m.memory().at(0), m.memory().at(0) + 0xA0000);
  Time t0 = m.now();
  {
    // The inner block ends the sound system before the checks, so its destructor is held to the
    // same rule as the calls.
    SoundSystem sound(m);
    sound.MusicInit(0x220, 1, 22000, 7, kCardNone);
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
  EXPECT_TRUE(Vectors(m) == vectors);
  EXPECT_EQ(m.pic().master_mask(), masks[0]);
  EXPECT_EQ(m.pic().slave_mask(), masks[1]);
  EXPECT_EQ(std::memcmp(low.data(), m.memory().at(0), low.size()), 0);
}

TEST(SoundSystem, FailedLoadPlaysNothingAndStopReleasesEverything) {
  MachineConfig cfg;
  cfg.directory = PLOVIKA_BINARY_DIR;
  cfg.sound_blaster = SoundBlasterModel::kSbPro2;
  Machine m(cfg);
  auto vectors = Vectors(m);
  SoundSystem sound(m);
  sound.MusicInit(0x220, 1, 22000, 7, 1);
  sound.MusicLoad("NO-SUCH.MOD", -99304, 1);
  EXPECT_FALSE(sound.loaded());
  // Starting after a failed load must do nothing: the vectors are compared before the stop, which
  // could otherwise hide a handler put in and taken out again.
  sound.MusicStart(1);
  EXPECT_TRUE(Vectors(m) == vectors) << "nothing was installed";
  sound.MusicStop(1);
  EXPECT_EQ(m.memory().blocks_in_use(), 0u);
}

TEST(SoundSystem, SettingsAndVolumeReachTheSoundBlasterPlayer) {
  Machine m;
  SoundSystem sound(m);
  // The five values all differ, so two swapped arguments would show. The order is base, DMA, rate,
  // IRQ, card type.
  sound.MusicInit(0x240, 3, 11025, 5, 2);
  const SbCard& card = sound.sb_player().card;
  EXPECT_EQ(card.base, 0x240);
  EXPECT_EQ(card.dma, 3);
  EXPECT_EQ(card.rate, 11025);
  EXPECT_EQ(card.irq, 5);
  EXPECT_EQ(card.type, 2);
  struct Case {
    uint8_t volume, card, master;
  } cases[] = {{128, 1, 64}, {255, 2, 255}, {0, 1, 0}, {128, kCardNone, 0}, {128, kCardGus, 0}};
  // The cases share one sound system, so their order matters: the last two follow a volume of 0
  // and show that 128 meant for another card type does not raise the Sound Blaster's.
  for (const Case& c : cases) {
    sound.MusicSetVolume(c.volume, c.card);
    EXPECT_EQ(sound.sb_player().mixer.master_volume, c.master)
        << int{c.volume} << " card " << int{c.card};
  }
}

TEST(SoundSystem, LoadGetsTheNameUpToItsZeroAndRestartsAtZero) {
  test::ModuleWriter w;
  w.song_length = 2;
  w.restart = 1;  // never used: the song always goes on at position 0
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
  // The explicit lengths keep the zero byte inside the string: 8 + 1 + 4 is 13 and 4 + 1 + 4 is 9.
  // In the last case the name ends as "SONG", which is not on the disk, so the load fails.
  for (const Case& c : cases) {
    test::TempModule file(w, c.file.c_str());
    MachineConfig cfg = file.config();
    cfg.sound_blaster = SoundBlasterModel::kSbPro2;
    Machine m(cfg);
    SoundSystem sound(m);
    sound.MusicInit(0x220, 1, 22000, 7, 1);
    sound.MusicLoad(c.given, file.offset(), 1);
    EXPECT_EQ(sound.loaded(), c.loads) << c.what;
    EXPECT_EQ(sound.sb_player().engine.song.restart_position, 0) << c.what;
    // Stop also follows the load that failed, and must leave no memory block behind in either
    // case.
    sound.MusicStop(1);
    EXPECT_EQ(m.memory().blocks_in_use(), 0u) << c.what;
  }
}

}  // namespace
}  // namespace plovika
