// WAV files made by vemctl, judged by independent readers (Python's wave module, soxi), and WAV
// files made by independent writers (Python's wave module, sox), read by vemctl.

#include <gtest/gtest.h>

#include <fstream>

#include "support/tools.h"

namespace vem::test {
namespace {

void write_pcm(const std::string& path, std::size_t n) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  for (std::size_t i = 0; i < n; ++i) f.put(static_cast<char>(i * 13 + (i >> 8)));
}

// Python's view of the file: channels, sample width in bytes, rate, frames, and whether the
// frames are the PCM file's bytes.
std::string python_view(const std::string& wav, const std::string& pcm) {
  const std::string script =
      "import sys, wave\n"
      "w = wave.open(sys.argv[1], 'rb')\n"
      "n = w.getnframes()\n"
      "pcm = open(sys.argv[2], 'rb').read()\n"
      "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), n, w.readframes(n) == pcm[:n * w.getnchannels() * "
      "w.getsampwidth()])\n";
  return run("python3 -c " + q(script) + " " + q(wav) + " " + q(pcm)).output;
}

std::string soxi_view(const std::string& wav) {
  std::string out;
  for (const char* opt : {"-c", "-r", "-b", "-s"}) {
    Outcome o = run("soxi " + std::string(opt) + " " + q(wav));
    out += o.output.substr(0, o.output.find('\n')) + " ";
  }
  return out;
}

struct MakeCase {
  const char* name;
  const char* flags;
  std::size_t pcm_bytes;
  const char* python;  // channels, width, rate, frames, frames equal
  const char* soxi;    // channels, rate, bits, samples per channel
};

class WavMade : public ::testing::TestWithParam<MakeCase> {};

TEST_P(WavMade, IndependentReadersSeeTheParametersAndTheSamples) {
  const MakeCase& c = GetParam();
  const std::string dir = fresh_dir(std::string("wav_made_") + c.name);
  const std::string pcm = dir + "in.pcm", wav = dir + "out.wav";
  write_pcm(pcm, c.pcm_bytes);
  Outcome made = run(bin("vemctl") + " wav make " + q(pcm) + " " + q(wav) + " " + c.flags);
  ASSERT_EQ(made.code, 0) << made.output;
  EXPECT_EQ(python_view(wav, pcm), std::string(c.python) + "\n");
  EXPECT_EQ(soxi_view(wav), c.soxi);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WavMade,
    ::testing::Values(
        MakeCase{"defaults", "", 100000, "2 2 44100 25000 True", "2 44100 16 25000 "},
        MakeCase{"mono_8bit", "--channels 1 --bits 8 --rate 8000", 12345, "1 1 8000 12345 True", "1 8000 8 12345 "},
        MakeCase{"item3_is_4ch", "--channels 3 --rate 48000", 96000, "4 2 48000 12000 True", "4 48000 16 12000 "},
        MakeCase{"item4_is_6ch", "--channels 4 --rate 96000", 120000, "6 2 96000 10000 True", "6 96000 16 10000 "},
        MakeCase{"8ch_8bit", "--channels 8 --bits 8 --rate 22050", 8000, "8 1 22050 1000 True", "8 22050 8 1000 "}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(WavRead, FilesOfOtherWritersShowTheirParameters) {
  const std::string dir = fresh_dir("wav_read");
  const std::string py = dir + "py.wav";
  const std::string script =
      "import sys, wave\n"
      "w = wave.open(sys.argv[1], 'wb')\n"
      "w.setnchannels(1); w.setsampwidth(1); w.setframerate(11025)\n"
      "w.writeframes(bytes(range(256)) * 10)\n"
      "w.close()\n";
  ASSERT_EQ(run("python3 -c " + q(script) + " " + q(py)).code, 0);
  Outcome info = run(bin("vemctl") + " wav info " + q(py));
  ASSERT_EQ(info.code, 0) << info.output;
  EXPECT_EQ(info.output, "channels: 1\nlength: 2560\nrate: 11025\nbits: 8\n");

  // sox writes 24-bit audio with a 40-byte format chunk and a 4-byte "fact" chunk before the
  // data; the chunk after the format chunk is the one shown as the data chunk.
  const std::string sx = dir + "sox24.wav";
  ASSERT_EQ(run("sox -n -r 32000 -c 3 -b 24 " + q(sx) + " synth 0.1 sine 440").code, 0);
  info = run(bin("vemctl") + " wav info " + q(sx));
  ASSERT_EQ(info.code, 0) << info.output;
  EXPECT_EQ(info.output, "channels: 3\nlength: 4\nrate: 32000\nbits: 8\n");
}

TEST(WavRead, MadeFileReadsBackAndRefusedValuesWriteNothing) {
  const std::string dir = fresh_dir("wav_back");
  const std::string pcm = dir + "in.pcm", wav = dir + "out.wav";
  write_pcm(pcm, 4000);
  ASSERT_EQ(run(bin("vemctl") + " wav make " + q(pcm) + " " + q(wav) + " --channels 5 --rate 16000").code, 0);
  Outcome info = run(bin("vemctl") + " wav info " + q(wav));
  EXPECT_EQ(info.output, "channels: 5\nlength: 4000\nrate: 16000\nbits: 16\n");

  const std::string bad = dir + "bad.wav";
  Outcome refused = run(bin("vemctl") + " wav make " + q(pcm) + " " + q(bad) + " --rate 44k");
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.output.find("'44k'"), std::string::npos) << refused.output;
  EXPECT_FALSE(std::ifstream(bad).good());
}

}  // namespace
}  // namespace vem::test
