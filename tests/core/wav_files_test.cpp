// WAV and PCM files: the header the controls produce, WAV headers read back, PCM data wrapped.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "base/bytes.h"
#include "media/wav_files.h"
#include "records/wav_header.h"
#include "support/session_fixture.h"

namespace vem::test {
namespace {

using ByteVec = std::vector<std::uint8_t>;

std::string temp(const std::string& name) { return ::testing::TempDir() + "wav_" + name; }

void write_file(const std::string& path, const ByteVec& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

ByteVec read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return ByteVec(std::istreambuf_iterator<char>(f), {});
}

// The i >> 9 term shifts the sequence by one every 512 bytes; without it the bytes would repeat
// every 256 and a misplaced sector would compare equal. With seed 1, bytes 0 and 256 are both 1,
// but byte 512 is 3584 + 1 + 1, which is 2 modulo 256.
ByteVec pattern(std::size_t n, std::uint8_t seed) {
  ByteVec v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + seed + (i >> 9));
  return v;
}

// The header fields of a written file that vary.
struct Fields {
  std::uint32_t riff, channels, rate, byte_rate, align, bits, data;
  bool operator==(const Fields&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Fields& f) {
  return os << "riff " << f.riff << " ch " << f.channels << " rate " << f.rate << " byte rate " << f.byte_rate
            << " align " << f.align << " bits " << f.bits << " data " << f.data;
}

// Checks the fixed part of a canonical 44-byte header and returns the rest.
Fields fields_of(const ByteVec& f) {
  EXPECT_GE(f.size(), 44u);
  // EXPECT_GE lets the function run on, so this return keeps the fixed offsets below inside the
  // buffer. The all-zero fields it gives then fail a comparison with any real header.
  if (f.size() < 44) return {};
  EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(ld32(&f[16]), 16u);
  EXPECT_EQ(ld16(&f[20]), 1u);
  EXPECT_EQ(std::string(f.begin() + 36, f.begin() + 40), "data");
  // The order follows the members of Fields, not the file: the data size at offset 40 comes last,
  // the RIFF size at offset 4 first.
  return {ld32(&f[4]), ld16(&f[22]), ld32(&f[24]), ld32(&f[28]), ld16(&f[32]), ld16(&f[34]), ld32(&f[40])};
}

// A WAV file as other programs write them: a format chunk of fmt_size bytes, optional chunks
// before the data chunk, and the data.
ByteVec wav_file(std::uint32_t fmt_size, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                 const ByteVec& between, const ByteVec& data) {
  // 12 bytes of RIFF header, 8 of chunk header, then the format chunk. fmt_size must be at least
  // 16, since the bits field ends at offset 36; whatever lies beyond stays zero.
  ByteVec f(12 + 8 + fmt_size);
  std::memcpy(&f[0], "RIFF", 4);
  std::memcpy(&f[8], "WAVEfmt ", 8);
  st32(&f[16], fmt_size);
  st16(&f[20], 1);
  st16(&f[22], channels);
  st32(&f[24], rate);
  st16(&f[32], static_cast<std::uint16_t>(channels * bits / 8));
  st32(&f[28], rate * channels * bits / 8);
  st16(&f[34], bits);
  // The extra chunks go in as they are, so the caller supplies complete ones with their own
  // headers, as list_chunk makes them.
  f.insert(f.end(), between.begin(), between.end());
  const ByteVec data_hdr{'d', 'a', 't', 'a', 0, 0, 0, 0};
  f.insert(f.end(), data_hdr.begin(), data_hdr.end());
  // The size field is the last four bytes at this moment, wherever fmt_size and the extra chunks
  // have put it. It has to be filled in before the samples are appended.
  st32(&f[f.size() - 4], static_cast<std::uint32_t>(data.size()));
  f.insert(f.end(), data.begin(), data.end());
  // Done last because it counts everything after the first eight bytes, extra chunks included.
  st32(&f[4], static_cast<std::uint32_t>(f.size() - 8));
  return f;
}

// The size field counts the payload without the 8-byte chunk header. No pad byte is added, so an
// odd payload would break the even alignment RIFF asks for.
ByteVec list_chunk(std::uint32_t payload) {
  ByteVec c(8 + payload, 'x');
  std::memcpy(&c[0], "LIST", 4);
  st32(&c[4], payload);
  return c;
}

class WavTest : public FakeSessionTest {
 protected:
  // No recorder attached: none of this needs the link.
  void SetUp() override {
    start([](FakeDriver& d) { d.open_status = status::not_found; });
  }
  // Runs after each test on this fixture, so a file action that sent anything to the recorder
  // fails even where the test itself looks only at files.
  void TearDown() override { EXPECT_EQ(fake->writes, 0u); }

  // A person picking a combo item: the item is chosen, then the change handler runs.
  void pick(const char* combo, const std::string& item) {
    const auto items = form().items(combo);
    const auto it = std::find(items.begin(), items.end(), item);
    // A fatal assertion leaves only this helper: the test goes on with the combo as it was,
    // already marked as failed.
    ASSERT_NE(it, items.end()) << item;
    form().set_item_index(combo, static_cast<int>(it - items.begin()));
    session->dispatch(std::string(combo) + "Change");
  }
  // Tabbing into an edit, typing over its text, tabbing out.
  void type(const std::string& edit, const std::string& text) {
    // The Enter handler runs while the old text is still there and may take it into the header;
    // the Exit handler then judges the new text. Refused text therefore leaves what Enter took.
    session->dispatch(edit + "Enter");
    form().set_text(edit, text);
    session->dispatch(edit + "Exit");
  }
  void open_wav(const std::string& path) {
    // The answer has to be queued before the click, because the dialog is answered inside the
    // dispatch. With no answer queued the dialog counts as cancelled.
    ui.open_answers.push_back({path});
    session->dispatch("Button1Click");
  }
  void open_pcm(const std::string& path) {
    ui.open_answers.push_back({path});
    session->dispatch("Button5Click");
  }
  ByteVec write_wav(const std::string& path) {
    ui.save_answers.push_back(path);
    session->dispatch("Button2Click");
    // The session may still hold the file open here, so the bytes returned are those the handler
    // has already flushed to disk. If no save dialog came up, the queued answer stays for the next
    // one.
    return read_file(path);
  }
};

// One user action: picking a combo item, typing into an edit, or (no text) tabbing into an edit.
struct Act {
  const char* control;
  const char* text;
};

// The acts run in order on a fresh session. messages counts the refusals they cause, and the write
// is expected to succeed even after one.
struct HeaderCase {
  const char* name;
  std::vector<Act> acts;
  Fields expect;
  std::size_t messages;
};
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class WavHeader : public WavTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(WavHeader, WriteGivesTheHeaderTheControlsSet) {
  const HeaderCase& c = GetParam();
  for (const Act& a : c.acts) {
    const std::string control = a.control;
    // The name decides first, so an act on a combo must carry a text; a null one is meaningful for
    // edits only.
    if (control.starts_with("ComboBox"))
      pick(a.control, a.text);
    else if (a.text)
      type(control, a.text);
    else
      session->dispatch(control + "Enter");
  }
  const ByteVec f = write_wav(temp(std::string("hdr_") + c.name + ".wav"));
  // No PCM file is open, so the header stands alone even when its data field promises bytes, such
  // as the 16384 of tab_into_edit1.
  EXPECT_EQ(f.size(), 44u);
  EXPECT_EQ(fields_of(f), c.expect);
  EXPECT_EQ(ui.messages.size(), c.messages);
  EXPECT_EQ(form().text("Label1"), "Write OK");
}

// The derived fields follow from the others: riff is data + 36, align is channels * bits / 8, byte
// rate is rate * align. Item "3" means 4 channels, so align is 4 * 16 / 8 = 8 and the byte rate
// 44100 * 8 = 352800. Edit1 shows 16384 from the start, but the header's data size is 0 until the
// edit is entered.
INSTANTIATE_TEST_SUITE_P(
    Cases, WavHeader,
    ::testing::Values(
        HeaderCase{"start_up", {}, {36, 2, 44100, 176400, 4, 16, 0}, 0},
        HeaderCase{"mono_8bit", {{"ComboBox1", "1"}, {"ComboBox2", "8"}}, {36, 1, 44100, 44100, 1, 8, 0}, 0},
        HeaderCase{"item3_is_4ch", {{"ComboBox1", "3"}}, {36, 4, 44100, 352800, 8, 16, 0}, 0},
        HeaderCase{"item4_is_6ch", {{"ComboBox1", "4"}}, {36, 6, 44100, 529200, 12, 16, 0}, 0},
        HeaderCase{"item5_after_1", {{"ComboBox1", "1"}, {"ComboBox1", "5"}}, {36, 5, 44100, 441000, 10, 16, 0}, 0},
        HeaderCase{"item8", {{"ComboBox1", "8"}}, {36, 8, 44100, 705600, 16, 16, 0}, 0},
        HeaderCase{"back_to_2", {{"ComboBox1", "7"}, {"ComboBox1", "2"}}, {36, 2, 44100, 176400, 4, 16, 0}, 0},
        HeaderCase{"tab_into_edit1", {{"Edit1", nullptr}}, {16420, 2, 44100, 176400, 4, 16, 16384}, 0},
        HeaderCase{"typed_length_and_rate",
                   {{"Edit1", "1000"}, {"Edit2", " 22050 "}},
                   {1036, 2, 22050, 88200, 4, 16, 1000},
                   0},
        HeaderCase{"largest_length", {{"Edit1", "2147483647"}}, {2147483683u, 2, 44100, 176400, 4, 16, 2147483647}, 0},
        // Enter takes "16384", the typed text is refused at Exit.
        HeaderCase{"length_not_a_number", {{"Edit1", "12k"}}, {16420, 2, 44100, 176400, 4, 16, 16384}, 1},
        HeaderCase{"negative_rate", {{"Edit2", "-8000"}}, {36, 2, 44100, 176400, 4, 16, 0}, 1},
        HeaderCase{"rate_out_of_range", {{"Edit2", "2147483648"}}, {36, 2, 44100, 176400, 4, 16, 0}, 1}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(WavEditText, DecimalValuesInTheSignedRangeOnly) {
  EXPECT_EQ(parse_decimal("44100"), 44100u);
  EXPECT_EQ(parse_decimal(" 8000 "), 8000u);
  EXPECT_EQ(parse_decimal("+12"), 12u);
  EXPECT_EQ(parse_decimal("0"), 0u);
  EXPECT_EQ(parse_decimal("2147483647"), 2147483647u);
  // One above the signed maximum is refused although it would fit the unsigned result. The
  // twenty-digit value exceeds 64 bits too, so a parser that let its sum wrap could not pass.
  for (const char* bad : {"2147483648", "-1", "", " ", "+", "12a", "0x10", "1 2", "99999999999999999999", "1.5"})
    EXPECT_FALSE(parse_decimal(bad)) << bad;
}

TEST_F(WavTest, RefusedTextNamesTheFieldAndTheText) {
  form().set_text("Edit2", "abc");
  // Exit is sent without Enter, so the refused text is the only thing that could have changed the
  // header's rate.
  session->dispatch("Edit2Exit");
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].find("Edit2"), std::string::npos);
  EXPECT_NE(ui.messages[0].find("'abc'"), std::string::npos);
  EXPECT_EQ(ld32(&st().Wav_header[wav::Sample_rate]), 44100u);
}

// The four strings are what the controls show, which can differ from the values in the file.
// too_much_extra selects the message Label1 shows in place of the path.
struct OpenCase {
  const char* name;
  ByteVec file;
  const char *edit1, *edit2, *combo1, *combo2;
  bool too_much_extra;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class WavOpen : public WavTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(WavOpen, ShowsTheHeaderInTheControls) {
  const OpenCase& c = GetParam();
  const std::string path = temp(std::string("open_") + c.name + ".wav");
  // The file is written anew from the case's bytes, so nothing left by an earlier run can be read.
  write_file(path, c.file);
  open_wav(path);
  EXPECT_EQ(form().text("Edit1"), c.edit1);
  EXPECT_EQ(form().text("Edit2"), c.edit2);
  EXPECT_EQ(form().text("ComboBox1"), c.combo1);
  EXPECT_EQ(form().text("ComboBox2"), c.combo2);
  EXPECT_EQ(form().text("Label1"), c.too_much_extra ? "Zbyt duzo danych extra" : path);
  EXPECT_TRUE(st().pc.In_file.is_open());
  EXPECT_EQ(st().pc.Open_name, path);
  // An opened WAV file supplies only its header; it does not count as PCM data for a later write.
  EXPECT_EQ(st().media.Pcm_loaded, 0);
}

ByteVec short_file() {
  // The 0x55 filler would show up as absurd channels and rate if the bytes after the first eight
  // were taken for format fields.
  ByteVec f(20, 0x55);
  std::memcpy(&f[0], "abcd", 4);
  st32(&f[4], 777);
  return f;
}

// In fmt272 the 256 bytes beyond the basic 16 bring the message, yet the controls are still
// filled; the 2 extra bytes of fmt18 pass without one. With a LIST chunk next to the format chunk,
// Edit1 shows that chunk's 26 and not the 100 bytes of samples. 24 bits show as "8" and nine
// channels as "2".
INSTANTIATE_TEST_SUITE_P(
    Cases, WavOpen,
    ::testing::Values(OpenCase{"fmt18", wav_file(18, 1, 22050, 8, {}, pattern(1000, 1)), "1000", "22050", "1", "8",
                               false},
                      OpenCase{"fmt272", wav_file(272, 2, 48000, 16, {}, pattern(4, 1)), "4", "48000", "2", "16", true},
                      OpenCase{"list_before_data", wav_file(16, 2, 44100, 16, list_chunk(26), pattern(100, 1)), "26",
                               "44100", "2", "16", false},
                      OpenCase{"5ch_24bit", wav_file(16, 5, 96000, 24, {}, {}), "0", "96000", "5", "8", false},
                      OpenCase{"9ch", wav_file(16, 9, 8000, 16, {}, {}), "0", "8000", "2", "16", false},
                      // The format fields stay; the data chunk's fields come from the file's first 8 bytes.
                      OpenCase{"shorter_than_44", short_file(), "777", "44100", "2", "16", false}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(WavTest, ShortFileTakesItsFirstEightBytesAsTheDataChunkAndKeepsWhatItLacks) {
  const std::string path = temp("short.wav");
  write_file(path, short_file());
  open_wav(path);
  EXPECT_EQ(std::string(&st().Wav_header[wav::Data_id], &st().Wav_header[wav::Data_id] + 4), "abcd");
  EXPECT_EQ(ld32(&st().Wav_header[wav::Data_size]), 777u);
  EXPECT_EQ(ld16(&st().Wav_header[wav::Channels]), 2u);

  const std::string big = temp("big_data.wav");
  ByteVec f = wav_file(16, 2, 44100, 16, {}, {});
  st32(&f[40], 0x01020304);  // a data size whose upper bytes the next file lacks
  write_file(big, f);
  open_wav(big);
  const std::string six = temp("six.wav");
  // Six bytes give the identifier and only the low half of the size. The stored bytes 04 03 02 01
  // become 05 00 02 01, which is 0x01020005 or 16908293.
  write_file(six, {'w', 'x', 'y', 'z', 5, 0});
  open_wav(six);
  EXPECT_EQ(ld32(&st().Wav_header[wav::Data_size]), 0x01020005u);
  EXPECT_EQ(form().text("Edit1"), "16908293");
}

TEST_F(WavTest, OpenWavThenWriteGivesTheHeaderAloneWithTheFilesParameters) {
  const std::string pcm = temp("unused.pcm");
  write_file(pcm, pattern(5000, 3));
  open_pcm(pcm);  // Open *.wav drops it again
  const std::string in = temp("four.wav");
  // The 18-byte format chunk makes the RIFF size 12 + 18 + 8 + 8 + 1234 - 8 = 1272, two more than
  // the 1270 a 44-byte header would give, so a recomputed size would be noticed.
  const ByteVec src = wav_file(18, 4, 32000, 8, {}, pattern(1234, 2));
  write_file(in, src);
  open_wav(in);
  EXPECT_EQ(form().text("ComboBox1"), "4");  // shown, but the record keeps 4, not item "4"'s 6
  const ByteVec f = write_wav(temp("four_out.wav"));
  EXPECT_EQ(f.size(), 44u);
  // The RIFF size is written as the opened file held it (it counted its 18-byte format chunk).
  EXPECT_EQ(fields_of(f), (Fields{ld32(&src[4]), 4, 32000, 128000, 4, 8, 1234}));
  // No samples were copied, so the message loop was never pumped and Label2 still shows its idle
  // text.
  EXPECT_EQ(ui.pumps, 0);
  EXPECT_EQ(form().text("Label2"), "- - - -");
}

TEST_F(WavTest, PcmOfAMillionBytesWrittenTwiceGivesTwoWholeFiles) {
  const std::string pcm = temp("million.pcm");
  const ByteVec samples = pattern(1000000, 9);
  write_file(pcm, samples);
  open_pcm(pcm);
  EXPECT_EQ(form().text("Edit1"), "1000000");
  EXPECT_EQ(form().text("Label1"), pcm);
  std::vector<std::string> label2_during_copy;
  // Label2 is sampled during the copy because its text then is not what remains afterwards. The
  // lambda refers to a local vector, so it is usable only while this test runs.
  ui.on_process_messages = [&] { label2_during_copy.push_back(form().text("Label2")); };
  // The second round shows that a write starts again at the first sample, not where the previous
  // copy stopped reading.
  for (const char* name : {"million_a.wav", "million_b.wav"}) {
    const std::string out = temp(name);
    const ByteVec f = write_wav(out);
    EXPECT_TRUE(st().pc.Out_file.is_open());  // still open, yet every byte is on disk
    ASSERT_EQ(f.size(), 1000044u) << name;
    EXPECT_EQ(fields_of(f), (Fields{1000036, 2, 44100, 176400, 4, 16, 1000000}));
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), f.begin() + 44)) << name;
    EXPECT_EQ(form().text("Label1"), "Write OK");
  }
  EXPECT_EQ(label2_during_copy, (std::vector<std::string>{"ZAPIS WAV", "ZAPIS WAV"}));
  // A million bytes need one pump per file, hence two for both.
  EXPECT_EQ(ui.pumps, 2);
}

TEST_F(WavTest, CopyIsThePcmFileWhateverTookInFileSince) {
  const std::string pcm = temp("first.pcm"), other = temp("other.bin");
  const ByteVec samples = pattern(2500000, 4);  // more than two copy blocks
  write_file(pcm, samples);
  write_file(other, pattern(90000, 200));
  open_pcm(pcm);
  ui.open_answers.push_back({other});
  session->dispatch("Button9Click");  // RD *.* -> BUF reopens In_file on another file
  // Makes sure In_file really has moved to the other file; otherwise the copy below would prove
  // nothing.
  ASSERT_EQ(st().pc.In_file.path(), other);
  const ByteVec f = write_wav(temp("first.wav"));
  ASSERT_EQ(f.size(), 2500044u);
  EXPECT_TRUE(std::equal(samples.begin(), samples.end(), f.begin() + 44));
}

TEST_F(WavTest, TheFileHoldsExactlyTheLengthItsHeaderGivesOrNothingIsWritten) {
  // A 3000-byte PCM file; the length typed into Edit1 decides what the WAV file holds.
  struct Case {
    const char* length;
    std::optional<std::size_t> samples;  // nullopt: refused, nothing written
  };
  // 3000 is the exact length of the PCM file and still allowed; 3001 is the first length refused.
  // A length of 0 gives the header alone.
  const std::vector<Case> cases = {{"1000", 1000}, {"3000", 3000}, {"0", 0}, {"3001", std::nullopt},
                                   {"5000000", std::nullopt}};
  const std::string pcm = temp("typed.pcm");
  const ByteVec samples = pattern(3000, 1);
  write_file(pcm, samples);
  for (const Case& c : cases) {
    // Opening the file again puts its real length back, so the length typed in one round does not
    // carry over to the next.
    open_pcm(pcm);
    type("Edit1", c.length);
    const std::string out = temp(std::string("typed_") + c.length + ".wav");
    write_file(out, {'o', 'l', 'd'});  // an older file of that name
    ui.messages.clear();
    // Taken before the write, so that a refusal can be shown to come before the save dialog and
    // not after it.
    const std::size_t dialogs = ui.save_requests.size();
    const ByteVec f = write_wav(out);
    if (!c.samples) {
      EXPECT_EQ(f, (ByteVec{'o', 'l', 'd'})) << c.length << ": the older file is untouched";
      EXPECT_EQ(form().text("Label1"), "Bledy  ") << c.length;
      ASSERT_EQ(ui.messages.size(), 1u) << c.length;
      EXPECT_EQ(ui.messages[0], std::string("length ") + c.length +
                                    " is more than the PCM file holds (3000 bytes): nothing written");
      EXPECT_FALSE(session->outcome().ok);
      EXPECT_EQ(ui.save_requests.size(), dialogs) << c.length << ": no file is chosen for nothing";
      // The refused write never asked for a file name, so its queued answer would otherwise be
      // given to the next round's dialog.
      ui.save_answers.clear();
      continue;
    }
    ASSERT_EQ(f.size(), 44 + *c.samples) << c.length;
    EXPECT_EQ(fields_of(f).data, *c.samples) << c.length;
    EXPECT_EQ(fields_of(f).riff, 36 + *c.samples) << c.length;
    EXPECT_TRUE(std::equal(f.begin() + 44, f.end(), samples.begin())) << c.length;
    EXPECT_EQ(form().text("Label1"), "Write OK") << c.length;
    EXPECT_EQ(form().text("Label11"), std::to_string(44 + *c.samples) + " B zapisano") << c.length;
    EXPECT_TRUE(session->outcome().ok) << c.length;
    // The count includes the header: a typed length of 1000 gives 1044 here and in Label11, while
    // the header's riff field is 1036.
    EXPECT_EQ(session->outcome().done, 44 + *c.samples) << c.length;
  }
}

TEST_F(WavTest, PcmFileShortenedOrGoneIsReported) {
  const std::string pcm = temp("shrinks.pcm");
  write_file(pcm, pattern(2500000, 5));
  open_pcm(pcm);
  // The header keeps the 2500000 bytes found at opening, so the copy runs out after 1500000 and
  // the file ends at 44 + 1500000.
  std::filesystem::resize_file(pcm, 1500000);
  const ByteVec f = write_wav(temp("shrinks.wav"));
  EXPECT_EQ(form().text("Label1"), "Bledy odczytu *.pcm");
  EXPECT_EQ(f.size(), 1500044u);  // what there was, on disk
  // A removed file stays readable through an open handle, so the handle goes first and the write
  // has to find the path missing.
  st().pc.In_file.close();
  std::filesystem::remove(pcm);
  EXPECT_EQ(write_wav(temp("gone.wav")).size(), 44u);
  EXPECT_EQ(form().text("Label1"), "Bledy odczytu *.pcm");
}

TEST_F(WavTest, FullDiskIsReported) {
  // write_wav cannot be used here: it reads the output back, and /dev/full yields zero bytes
  // without end.
  ui.save_answers.push_back("/dev/full");
  session->dispatch("Button2Click");  // the header alone: it fails when flushed
  EXPECT_EQ(form().text("Label1"), "Bledy zapisu *.wav");
  const std::string pcm = temp("to_full.pcm");
  write_file(pcm, pattern(1 << 20, 5));
  open_pcm(pcm);
  ui.save_answers.push_back("/dev/full");
  session->dispatch("Button2Click");
  EXPECT_EQ(form().text("Label1"), "Bledy zapisu *.wav");
}

TEST_F(WavTest, EmptyPcmLeavesTheHeaderAndWritesItAlone) {
  const std::string pcm = temp("empty.pcm");
  write_file(pcm, {});
  open_pcm(pcm);
  EXPECT_EQ(st().media.Pcm_loaded, 1);
  // An empty file counts as loaded but sets no length: the edit keeps its start-up text and the
  // header its data size of 0.
  EXPECT_EQ(form().text("Edit1"), "16384");
  const ByteVec f = write_wav(temp("empty.wav"));
  EXPECT_EQ(fields_of(f), (Fields{36, 2, 44100, 176400, 4, 16, 0}));
  EXPECT_EQ(f.size(), 44u);
}

TEST_F(WavTest, PcmFileLargerThanAWavCanDescribeIsRefused) {
  const std::string pcm = temp("huge.pcm");
  write_file(pcm, {});
  // The limit is 4294967259, the largest data size whose sum with 36 still fits the 32-bit RIFF
  // size: it gives exactly 0xFFFFFFFF.
  std::filesystem::resize_file(pcm, wav::kMaxDataSize);  // sparse: nothing is written
  open_pcm(pcm);
  EXPECT_EQ(form().text("Edit1"), "4294967259");
  EXPECT_EQ(ld32(&st().Wav_header[wav::Riff_size]), 0xFFFFFFFFu);
  EXPECT_EQ(st().media.Pcm_loaded, 1);
  // One byte more would make the RIFF size wrap to 0. The refusal also drops the PCM file accepted
  // just before, but leaves its header values.
  std::filesystem::resize_file(pcm, std::uint64_t{wav::kMaxDataSize} + 1);
  open_pcm(pcm);
  EXPECT_EQ(form().text("Label1"), "Bledy  ");
  EXPECT_EQ(st().media.Pcm_loaded, 0);
  EXPECT_FALSE(st().pc.In_file.is_open());
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ld32(&st().Wav_header[wav::Data_size]), wav::kMaxDataSize);  // unchanged
  std::filesystem::remove(pcm);
}

TEST_F(WavTest, CancelledDialogsCloseTheOldFilesAndWriteNothing) {
  const std::string pcm = temp("cancel.pcm");
  write_file(pcm, pattern(2000, 1));
  open_pcm(pcm);
  session->dispatch("Button5Click");  // cancelled
  EXPECT_EQ(form().text("Label1"), "Bledy  ");
  EXPECT_EQ(st().media.Pcm_loaded, 0);
  EXPECT_FALSE(st().pc.In_file.is_open());
  // A file that cannot be opened ends with the same label as a cancelled dialog.
  open_pcm(temp("does_not_exist.pcm"));
  EXPECT_EQ(form().text("Label1"), "Bledy  ");
  session->dispatch("Button1Click");  // cancelled
  EXPECT_EQ(form().text("Label1"), "Bledy  ");

  const std::string out = temp("cancel.wav");
  // This write leaves Out_file with a finished file, so the cancelled save after it has something
  // to close and must not alter those 44 bytes.
  EXPECT_EQ(write_wav(out).size(), 44u);  // no PCM any more: the header alone
  session->dispatch("Button2Click");      // cancelled
  EXPECT_EQ(form().text("Label1"), "Bledy  ");
  EXPECT_FALSE(st().pc.Out_file.is_open());
  EXPECT_EQ(pc_file_size(out), 44u);
}

TEST_F(WavTest, DialogsCarryTheirTitles) {
  session->dispatch("Button1Click");
  // Both open buttons share OpenDialog1, so its title is read before the next click replaces it.
  // The dialogs are all cancelled, as no answers are queued.
  EXPECT_EQ(form().text("OpenDialog1"), "Otwieranie zbioru *.wav");
  session->dispatch("Button5Click");
  EXPECT_EQ(form().text("OpenDialog1"), "Otwieranie zbioru *.pcm");
  session->dispatch("Button2Click");
  EXPECT_EQ(form().text("SaveDialog1"), "Zapis zbioru *.wav");
  ASSERT_EQ(ui.open_requests.size(), 2u);
  EXPECT_EQ(ui.open_requests[0].title, "Otwieranie zbioru *.wav");
  EXPECT_EQ(ui.open_requests[1].title, "Otwieranie zbioru *.pcm");
  ASSERT_EQ(ui.save_requests.size(), 1u);
  EXPECT_EQ(ui.save_requests[0].title, "Zapis zbioru *.wav");
}

}  // namespace
}  // namespace vem::test
