// PLOVIKA.EXE headless leaves whole files on every exit: stopped by a signal at several moments
// it completes its outputs and exits with the shell's status for the signal; on a full disk it
// says which file could not be written and why and leaves none of it; a long run's WAV is whole.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "host/png_file.h"
#include "tests/support/intro_exe.h"
#include "tests/support/output_check.h"
#include "tests/support/process.h"

namespace plovika {
namespace {

namespace fs = std::filesystem;
using test_support::Outcome;

using test_support::kIntroExe;

class ExitFiles : public test_support::IntroExeTest {
 protected:
  std::map<std::string, std::string> Env(const std::string& timeout) const {
    return {{"PLOVIKA_HOST", "headless"},
            {"PLOVIKA_KEYS", "3:space"},
            {"PLOVIKA_OUT", out()},
            {"PLOVIKA_SHOTS", "250,1500,2600,9000,90000"},
            {"PLOVIKA_TIMEOUT", timeout}};
  }
  std::string out() const { return (dir_ / "out").string(); }

  // What the output folder must hold after any exit: no temporary file, whole WAV and PNG
  // files under their own names.
  void ExpectWholeFiles(const std::string& what) const {
    EXPECT_EQ(test_support::leftovers(out()), std::vector<std::string>{}) << what;
    for (const auto& entry : fs::directory_iterator(out())) {
      const std::string path = entry.path().string();
      if (entry.path().extension() == ".wav") {
        EXPECT_EQ(test_support::wav_problem(path), "") << what;
        EXPECT_TRUE(test_support::decodes_to_its_end(path)) << what << ": " << path;
      } else if (entry.path().extension() == ".png") {
        Picture picture;
        std::string error;
        EXPECT_TRUE(host::read_png(path, picture, error)) << what << ": " << error;
      }
    }
  }
};

uintmax_t temporary_audio_size(const std::string& dir) {
  return test_support::temporary_size(dir, "audio.wav");
}

TEST_F(ExitFiles, StopSignalsCompleteTheOutputsAndGiveTheShellsStatus) {
  struct Moment {
    const char* name;
    std::function<bool(const std::string& dir)> reached;
  } moments[] = {
      {"as the audio file is made",
       [](const std::string& d) { return temporary_audio_size(d) > 0; }},
      {"after the first frame",
       [](const std::string& d) { return fs::exists(d + "/frame-000250.png"); }},
      {"deep in the music",
       [](const std::string& d) { return temporary_audio_size(d) > 20'000'000; }},
  };
  for (const Moment& moment : moments) {
    for (const auto& signal : test_support::kStopSignals) {
      const std::string what = std::string(moment.name) + ", signal " +
                               std::to_string(signal.number);
      fs::remove_all(out());
      fs::create_directories(out());
      auto started = test_support::start_process(kIntroExe, {}, Env("3000"), PLOVIKA_BINARY_DIR,
                                                 dir_.string());
      ASSERT_TRUE(test_support::wait_until(started, [&] { return moment.reached(out()); })) << what;
      kill(started.pid, signal.number);
      Outcome o = test_support::finish_process(started);
      EXPECT_EQ(o.status, signal.status) << what << ": " << o.err;
      EXPECT_TRUE(fs::exists(out() + "/audio.wav")) << what;
      ExpectWholeFiles(what);
    }
  }
}

// Standard input, output or error closed, or standard output full: the files are whole and hold
// nothing of the screen's text, and text that could not be written is said in one line with
// status 1, as for any output.
TEST_F(ExitFiles, ClosedOrFullStandardStreamsLeaveWholeFiles) {
  auto env = Env("60");
  env["PLOVIKA_KEYS"] = "3:space 6:esc";  // an end of its own, so the end screen is printed too
  for (const auto& streams : test_support::kStandardStreams) {
    fs::remove_all(out());
    fs::create_directories(out());
    Outcome o = test_support::run_process(kIntroExe, {}, env, PLOVIKA_BINARY_DIR, dir_.string(),
                                          streams.in_child());
    EXPECT_EQ(o.status, streams.output_error ? 1 : 0) << streams.name << ": " << o.err;
    if (streams.output_error && streams.error_open()) {
      EXPECT_NE(o.err.find("plovika: cannot write to standard output: " +
                           std::string(streams.output_error) + "\n"),
                std::string::npos)
          << streams.name << ": " << o.err;
    }
    const std::string wav = test_support::slurp(out() + "/audio.wav");
    EXPECT_EQ(wav.find("Detected"), std::string::npos) << streams.name;
    EXPECT_EQ(test_support::wav_problem(out() + "/audio.wav"), "") << streams.name;
    ExpectWholeFiles(streams.name);
  }
}

// A reader of standard output that goes away (`| head`) ends the run as a stop signal does.
TEST_F(ExitFiles, AReaderThatGoesAwayEndsTheRunWithWholeFiles) {
  Outcome o = test_support::run_process(kIntroExe, {}, Env("300"), PLOVIKA_BINARY_DIR,
                                        dir_.string(), test_support::output_without_reader);
  EXPECT_EQ(o.status, 141) << o.err;
  EXPECT_EQ(o.err.find("cannot write"), std::string::npos) << o.err;
  EXPECT_TRUE(fs::exists(out() + "/audio.wav"));
  ExpectWholeFiles("no reader");
}

// A stop signal ignored when the run starts (nohup, a background job of a script) stays
// ignored: the run goes on to its own end.
TEST_F(ExitFiles, IgnoredStopSignalsStayIgnored) {
  for (const auto& signal : test_support::kStopSignals) {
    fs::remove_all(out());
    fs::create_directories(out());
    auto started = test_support::start_process(kIntroExe, {}, Env("300"), PLOVIKA_BINARY_DIR,
                                               dir_.string(),
                                               test_support::ignoring(signal.number));
    ASSERT_TRUE(test_support::wait_until(started, [&] { return temporary_audio_size(out()) > 0; }))
        << signal.number;
    kill(started.pid, signal.number);
    Outcome o = test_support::finish_process(started);
    EXPECT_EQ(o.status, 124) << signal.number << ": " << o.err;  // the time limit ended it
    EXPECT_NE(o.err.find("wrote audio.wav (300.0 s)"), std::string::npos) << o.err;
    ExpectWholeFiles("signal " + std::to_string(signal.number));
  }
}

// The output folder on a small file system: full from the start, or filled by the audio after
// the first frames were saved.
TEST_F(ExitFiles, AFullDiskEndsWithOneLineAndNothingCutShort) {
  if (std::system("command -v unshare >/dev/null 2>&1") != 0) GTEST_SKIP() << "no unshare";
  for (const char* size : {"8k", "200k"}) {
    fs::remove_all(dir_ / "copy");
    fs::create_directories(dir_ / "copy");
    std::string env;
    for (const auto& [k, v] : Env("30")) env += k + "='" + v + "' ";
    // A private mount: the file system is gone when the shell ends, so its files are copied.
    const std::string script = "mount -t tmpfs -o size=" + std::string(size) + " tmpfs '" + out() +
                               "' || exit 97; " + "cd '" PLOVIKA_BINARY_DIR "' && env " + env +
                               "'" + kIntroExe + "' >'" + dir_.string() + "/stdout' 2>'" +
                               dir_.string() + "/stderr'; echo \\$? >'" + dir_.string() +
                               "/status'; " + "cp -a '" + out() + "/.' '" + dir_.string() +
                               "/copy/'";
    const std::string cmd = "unshare -rm sh -c \"" + script + "\" >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string status = test_support::slurp(dir_.string() + "/status");
    const std::string err = test_support::slurp(dir_.string() + "/stderr");
    EXPECT_EQ(status, "1\n") << size << ": " << err;
    const std::string error_line = "cannot write " + out() + "/";
    EXPECT_NE(err.find(error_line), std::string::npos) << err;
    EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
    size_t errors = 0;
    for (size_t at = err.find("cannot"); at != std::string::npos; at = err.find("cannot", at + 1)) {
      ++errors;
    }
    EXPECT_EQ(errors, 1u) << err;
    EXPECT_EQ(err.find("wrote audio.wav"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir_ / "copy" / "audio.wav")) << size;
    EXPECT_EQ(test_support::leftovers((dir_ / "copy").string()), std::vector<std::string>{});
  }
}

// The video pipe gives up with one line when ffmpeg cannot be waited for (SIGCHLD ignored, so
// the system reaps it unasked) and when the encoder dies; no video is left behind either way.
TEST_F(ExitFiles, TheVideoPipeGivesUpOnALostOrDeadEncoder) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  const std::string fake = (dir_ / "bin").string();
  fs::create_directories(fake);
  {
    std::ofstream script(fake + "/ffmpeg");
    script << "#!/bin/sh\nexit 0\n";  // takes no frame and ends at once
  }
  fs::permissions(fake + "/ffmpeg", fs::perms::owner_all);
  struct Case {
    const char* name;
    std::string shell;  // set-up before the intro starts
    const char* reason;
  } cases[] = {
      {"SIGCHLD ignored", "trap '' CHLD;", "No child processes"},
      {"a dead encoder", "PATH='" + fake + ":/usr/bin:/bin';", "ffmpeg stopped taking frames"},
  };
  for (const Case& c : cases) {
    fs::remove_all(out());
    fs::create_directories(out());
    const std::string video = out() + "/intro.mp4";
    std::string env = "PLOVIKA_HOST=headless PLOVIKA_TIMEOUT=2 PLOVIKA_VIDEO='" + video + "'";
    const std::string cmd = "cd '" PLOVIKA_BINARY_DIR "' && " + c.shell + " env " + env + " '" +
                            kIntroExe + "' >/dev/null 2>'" + dir_.string() + "/stderr'";
    // bash: dash does not pass an ignored SIGCHLD on to the programs it starts.
    const int raw = std::system(("bash -c \"" + cmd + "\"").c_str());
    const std::string err = test_support::slurp(dir_.string() + "/stderr");
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1) << c.name << ": " << err;
    EXPECT_NE(err.find("no video written to " + video + ": "), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.name << ": " << err;
    EXPECT_FALSE(fs::exists(video)) << c.name;
    EXPECT_EQ(test_support::leftovers(out()), std::vector<std::string>{}) << c.name;
  }
}

// Twenty minutes of virtual time: the audio goes to the file as it comes, and the file is a
// whole WAV that plays to its end.
TEST_F(ExitFiles, ALongRunsWavIsWholeAndPlaysToItsEnd) {
  Outcome o = test_support::run_process(kIntroExe, {}, Env("1200"), PLOVIKA_BINARY_DIR,
                                        dir_.string());
  EXPECT_EQ(o.status, 124) << o.err;  // the time limit ended it
  const std::string wav = out() + "/audio.wav";
  EXPECT_EQ(test_support::wav_problem(wav), "");
  EXPECT_NE(o.err.find("wrote audio.wav (1200.0 s)"), std::string::npos) << o.err;
  EXPECT_TRUE(test_support::decodes_to_its_end(wav));
  ExpectWholeFiles("a long run");
}

}  // namespace
}  // namespace plovika
