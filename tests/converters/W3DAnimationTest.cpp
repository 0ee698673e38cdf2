// The animation converter: the Part's worked values, both channel kinds, and every failure.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <sstream>

#include "Errors.h"
#include "ExpectedDeclaration.h"
#include "HeadlessHost.h"
#include "StreamBuilder.h"
#include "W3DInstances.h"
#include "w3d/W3DAnimation.h"

namespace velquin {
namespace {

using test::ChannelSpec;
using test::Declaration;

// The order matters: an index of 1 means "skl" when counting from zero and "first_skl" when
// counting from one. The part up to the colon does not appear in the written Hierarchy attribute.
const TReferenceNames kReferences = {"W3DHierarchy:first_skl", "W3DHierarchy:skl"};

// The declaration when nothing was added to the root.
std::string EmptyDeclaration() {
  // The head ends with the '>' of the root's start tag. Taking it off and adding "/>" turns the
  // root into an empty element.
  std::string text(test::kDeclarationHead);
  text.pop_back();
  return text + "/>\r\n";
}

// Runs one conversion from raw instance data to the complete XML text. The type hash in the
// manifest entry selects how the hierarchy index is counted. A failure is passed on to the caller
// after checking that nothing was added to the root, unless refusedBeforeWriting is false because
// the fault appears only once frames are being written.
std::string AnimationText(const Bytes& data, uint32_t typeHash = 0, const TReferenceNames& references = kReferences,
                          bool refusedBeforeWriting = true) {
  TManifestAsset entry(7);
  // The constants number 32-bit fields, so they are multiplied by 4 to get byte offsets into the
  // entry.
  WriteU32(entry.Data(), 4u * kTypeHash, typeHash);
  WriteU32(entry.Data(), 4u * kInstanceDataSize, static_cast<uint32_t>(data.size()));
  std::istringstream source(std::string(data.begin(), data.end()), std::ios::binary);
  TW3DAnimation animation("anim", source, entry, references);
  TDeclarationDocument document;
  std::string text;
  // The stream hands over its output in pieces, and the callback holds a reference to text, which
  // therefore has to be declared before the stream.
  TDeclarationStream out(document, [&text](std::string_view piece) { text += piece; });
  test::HeadlessHost host;
  try {
    animation.SaveW3X(out, host);
  } catch (...) {
    // Finish has to come before the comparison, since the expected text includes the closed root.
    out.Finish();
    if (refusedBeforeWriting) {
      EXPECT_EQ(text, EmptyDeclaration()) << "a refused animation writes nothing";
    }
    // Rethrowing keeps the original exception, whose message the failure tests compare. A failed
    // expectation above does not prevent this.
    throw;
  }
  out.Finish();
  return text;
}

// One channel, hierarchy index 1 ("skl"), 30 frames a second.
std::string OneChannel(uint32_t frameCount, const ChannelSpec& channel) {
  return AnimationText(test::AnimationInstance(1, frameCount, 30, {channel}));
}

// The whole file around the channel elements given.
std::string Expected(uint32_t frameCount, const std::string& channels) {
  // NumFrames is the header's number, not a count of the Frame elements, so the two may differ in
  // the tests below. The fixed frame rate of 30 must match the one that OneChannel passes.
  return Declaration("<!-- There is no guarantee that the extracted animation is correct! - Tamsel -->\r\n"
                     "\t<W3DAnimation id=\"anim\" Hierarchy=\"skl\" NumFrames=\"" +
                     std::to_string(frameCount) +
                     "\" FrameRate=\"30\">\r\n"
                     "\t\t<Channels>\r\n" +
                     channels +
                     "\t\t</Channels>\r\n"
                     "\t</W3DAnimation>\r\n");
}

// A delta block component record: the header byte and its 2B data bytes, the first ones given.
Bytes Record(uint32_t bits, uint8_t header, std::initializer_list<uint8_t> data) {
  // A record covers 16 deltas of B bits, which is 2B bytes plus the header: 9 bytes for 4 bits and
  // 17 for 8. Data not given stays zero and so changes no value.
  Bytes out(2 * bits + 1, 0);
  out[0] = header;
  size_t i = 1;
  // The checked at() throws when a test passes more than 2B data bytes, instead of writing past
  // the record.
  for (const uint8_t byte : data) out.at(i++) = byte;
  return out;
}

// Joins records in stored order. A scalar channel has one record per block of 16 frames; a
// quaternion block has four, for X, Y, Z and W.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// An empty initial list means that the channel stores no starting value, and empty blocks that it
// stores no deltas. Type 3 is the orientation and takes four components, the others one. The pivot
// is 1 here and 2 in Keys, so the expected text shows which kind of channel an element came from.
ChannelSpec Delta(int32_t type, float scale, std::vector<float> initial, uint32_t bits, Bytes blocks) {
  ChannelSpec c;
  c.Delta = true;
  c.Type = type;
  c.VectorLength = type == 3 ? 4 : 1;
  c.Pivot = 1;
  c.Scale = scale;
  c.Initial = std::move(initial);
  c.Bits = bits;
  c.Blocks = std::move(blocks);
  return c;
}

// The values are stored key after key, so type 3 needs four of them for each frame number.
ChannelSpec Keys(int32_t type, std::vector<uint16_t> frames, std::vector<float> values) {
  ChannelSpec c;
  c.Type = type;
  c.VectorLength = type == 3 ? 4 : 1;
  c.Pivot = 2;
  c.KeyFrames = std::move(frames);
  c.KeyValues = std::move(values);
  return c;
}

// Writes a start and an end tag even for an empty list. Channels without frames are written as a
// self-closing element, so those expectations are spelled out by hand.
std::string Scalars(const char* head, std::initializer_list<const char*> frames) {
  std::string out = std::string("\t\t\t<ChannelScalar ") + head + ">\r\n";
  for (const char* f : frames) out += std::string("\t\t\t\t<Frame>") + f + "</Frame>\r\n";
  return out + "\t\t\t</ChannelScalar>\r\n";
}

// Comparing bit patterns pins the factors to the last bit, which six printed decimals would not
// show. The loop checks the sign from 8 upwards: factors turn negative at header byte 222 and stay
// so up to 255.
TEST(W3DAnimation, StepFactorsAsTheirBitPatterns) {
  EXPECT_EQ(std::bit_cast<uint32_t>(DeltaStepFactor(1)), 0x3D549FA0u);
  EXPECT_EQ(std::bit_cast<uint32_t>(DeltaStepFactor(8)), 0x3F807400u);
  EXPECT_EQ(std::bit_cast<uint32_t>(DeltaStepFactor(100)), 0x3EEAF4F1u);
  EXPECT_EQ(std::bit_cast<uint32_t>(DeltaStepFactor(255)), 0xBD9B573Fu);
  EXPECT_EQ(DeltaStepFactor(0), 0.0f);
  for (int h = 8; h < 256; ++h) EXPECT_EQ(DeltaStepFactor(uint8_t(h)) < 0, h >= 222) << h;
}

TEST(W3DAnimation, FirstDeltaFrameOfTheWorkedExample) {
  // The delta byte 16 means 16 / 16 = 1.0. Times the scale 1 and the factor 1.00354 of header byte
  // 8, it is added to the initial 0. The initial value is frame 0, so two frames need only one
  // delta.
  EXPECT_EQ(OneChannel(2, Delta(0, 1, {0}, 8, Record(8, 8, {16}))),
            Expected(2, Scalars("Pivot=\"1\" Type=\"XTranslation\" FirstFrame=\"0\"", {"0.000000", "1.003540"})));
}

// Neither channel has an initial value: decoding starts from zero and frame 0 is not written,
// which leaves two values for three frames. FirstFrame is "0" all the same.
TEST(W3DAnimation, FourBitDeltasLowNibbleFirstAndEightBitDeltasInSixteenths) {
  // 0xF7: 7 for the even position, -1 for the odd one; each step adds delta x 1.00354.
  EXPECT_EQ(OneChannel(3, Delta(1, 1, {}, 4, Record(4, 8, {0xF7}))),
            Expected(3, Scalars("Pivot=\"1\" Type=\"YTranslation\" FirstFrame=\"0\"", {"7.024780", "6.021240"})));
  // 0x80 is -8.0 and 0x10 is 1.0 before scaling.
  EXPECT_EQ(OneChannel(3, Delta(2, 1, {}, 8, Record(8, 8, {0x80, 0x10}))),
            Expected(3, Scalars("Pivot=\"1\" Type=\"ZTranslation\" FirstFrame=\"0\"", {"-8.028320", "-7.024780"})));
}

TEST(W3DAnimation, ScaleSmallHeaderBytesAndTheSecondBlock) {
  // Frame 1: 1 x 2 x 0.051910043 (the factor of 1, less one); frame 17 is the first of block 2:
  // 2 x 2 x 1.00354 on top.
  const Bytes blocks = Concat({Record(4, 1, {0x01}), Record(4, 8, {0x02})});
  // 18 frames need 17 deltas, one more than a record holds, so the last one comes from the second
  // record with its own header byte. The remaining deltas of the first record are zero and repeat
  // 0.103820 through frame 16.
  EXPECT_EQ(OneChannel(18, Delta(0, 2, {}, 4, blocks)),
            Expected(18, Scalars("Pivot=\"1\" Type=\"XTranslation\" FirstFrame=\"0\"",
                                 {"0.103820", "0.103820", "0.103820", "0.103820", "0.103820", "0.103820",
                                  "0.103820", "0.103820", "0.103820", "0.103820", "0.103820", "0.103820",
                                  "0.103820", "0.103820", "0.103820", "0.103820", "4.117980"})));
}

TEST(W3DAnimation, VisibilityIsClampedOnlyWhereDecoded) {
  // Stored 2 stays; +1.00354 -> 3.00354 -> 1; -2.00708 -> -1.00708 -> 0; +1.00354 -> 1.00354 -> 1.
  EXPECT_EQ(OneChannel(4, Delta(4, 1, {2}, 8, Record(8, 8, {0x10, 0xE0, 0x10}))),
            Expected(4, Scalars("Pivot=\"1\" Type=\"Visibility\" FirstFrame=\"0\"",
                                {"2.000000", "1.000000", "0.000000", "1.000000"})));
  // An infinite scale times a zero factor is not a number: clamped to 1 here, a fault elsewhere.
  EXPECT_EQ(OneChannel(2, Delta(4, std::numeric_limits<float>::infinity(), {}, 8, Record(8, 0, {0x10}))),
            Expected(2, Scalars("Pivot=\"1\" Type=\"Visibility\" FirstFrame=\"0\"", {"1.000000"})));
}

TEST(W3DAnimation, HeaderByteZeroKeepsTheValueAndMissingPartsWriteFewerFrames) {
  // Header byte 0 has the factor 0, so even the largest positive deltas, 0x7F, leave the initial 5
  // unchanged.
  EXPECT_EQ(OneChannel(3, Delta(0, 1, {5}, 8, Record(8, 0, {0x7F, 0x7F}))),
            Expected(3, Scalars("Pivot=\"1\" Type=\"XTranslation\" FirstFrame=\"0\"",
                                {"5.000000", "5.000000", "5.000000"})));
  // Without deltas only the initial value; without either nothing.
  EXPECT_EQ(OneChannel(5, Delta(0, 1, {5}, 8, {})),
            Expected(5, Scalars("Pivot=\"1\" Type=\"XTranslation\" FirstFrame=\"0\"", {"5.000000"})));
  EXPECT_EQ(OneChannel(5, Delta(0, 1, {}, 8, {})),
            Expected(5, "\t\t\t<ChannelScalar Pivot=\"1\" Type=\"XTranslation\" FirstFrame=\"0\"/>\r\n"));
}

// Each record holds one component over time, so the second data byte of the X record and of the W
// record belong to the same frame. Frame 2 has the length sqrt(1.00354² + 1) = 1.41672, which
// gives X 0.708355 and W 0.705856. On an unnormalised base W would come out near 0.948.
TEST(W3DAnimation, DecodedQuaternionsAreNormalisedAndTheNormalisedValueIsTheNextBase) {
  // The stored (0, 0, 0, 2) is written as stored. Frame 1: W = 3.00354 normalises to 1. Frame 2:
  // X = 1.00354 on the base W = 1 (not 3.00354).
  const Bytes block = Concat({Record(8, 8, {0, 0x10}), Record(8, 0, {}), Record(8, 0, {}), Record(8, 8, {0x10, 0})});
  EXPECT_EQ(OneChannel(3, Delta(3, 1, {0, 0, 0, 2}, 8, block)),
            Expected(3, "\t\t\t<ChannelQuaternion Pivot=\"1\" Type=\"Orientation\" FirstFrame=\"0\">\r\n"
                        "\t\t\t\t<Frame X=\"0.000000\" Y=\"0.000000\" Z=\"0.000000\" W=\"2.000000\"/>\r\n"
                        "\t\t\t\t<Frame X=\"0.000000\" Y=\"0.000000\" Z=\"0.000000\" W=\"1.000000\"/>\r\n"
                        "\t\t\t\t<Frame X=\"0.708355\" Y=\"0.000000\" Z=\"0.000000\" W=\"0.705856\"/>\r\n"
                        "\t\t\t</ChannelQuaternion>\r\n"));
}

TEST(W3DAnimation, ScalarKeysInterpolateWithBit15IgnoredGapsOfZeroAndOneAndTheFirstFrameStaysZero) {
  // 0x8004 counts as frame 4, so the two keys produce five frames in steps of 0.25.
  const ChannelSpec quarters = Keys(0, {0, 0x8004}, {0, 1});
  // Frames 10 to 12 give three values; nothing is written for the frames before the first key.
  const ChannelSpec late = Keys(1, {10, 12}, {1, 2});
  // Gaps of 0 and 1 leave no frame between the keys, so each key is written once. The visibility
  // values 2 and 3 also show that keys are not clamped as decoded deltas are.
  const ChannelSpec adjacent = Keys(4, {3, 3, 4}, {1, 2, 3});
  // The header says two frames, yet the channels write five, three and three: with several keys,
  // the key frame numbers set the length.
  EXPECT_EQ(AnimationText(test::AnimationInstance(1, 2, 30, {quarters, late, adjacent})),
            Expected(2, Scalars("Pivot=\"2\" Type=\"XTranslation\" FirstFrame=\"0\"",
                                {"0.000000", "0.250000", "0.500000", "0.750000", "1.000000"}) +
                            Scalars("Pivot=\"2\" Type=\"YTranslation\" FirstFrame=\"0\"",
                                    {"1.000000", "1.500000", "2.000000"}) +
                            Scalars("Pivot=\"2\" Type=\"Visibility\" FirstFrame=\"0\"",
                                    {"1.000000", "2.000000", "3.000000"})));
}

TEST(W3DAnimation, OneKeyRepeatsAndFrameCountsOfOneAndZero) {
  // A single key is repeated for the header's frame count, whatever its own frame number is.
  EXPECT_EQ(OneChannel(5, Keys(0, {7}, {0.5f})),
            Expected(5, Scalars("Pivot=\"2\" Type=\"XTranslation\" FirstFrame=\"0\"",
                                {"0.500000", "0.500000", "0.500000", "0.500000", "0.500000"})));
  // A frame count of 1 writes just the first key, although the second one lies at frame 4.
  EXPECT_EQ(OneChannel(1, Keys(0, {0, 4}, {0, 1})),
            Expected(1, Scalars("Pivot=\"2\" Type=\"XTranslation\" FirstFrame=\"0\"", {"0.000000"})));
  // With a frame count of 0 neither kind of channel writes a frame, not even the stored initial
  // value. The largest pivot is printed as an unsigned number, not as -1.
  ChannelSpec lastPivot = Delta(4, 1, {1}, 8, Record(8, 8, {}));
  lastPivot.Pivot = 0xFFFFFFFF;
  EXPECT_EQ(AnimationText(test::AnimationInstance(1, 0, 30, {lastPivot, Keys(3, {0}, {0, 0, 0, 1})})),
            Expected(0, "\t\t\t<ChannelScalar Pivot=\"4294967295\" Type=\"Visibility\" FirstFrame=\"0\"/>\r\n"
                        "\t\t\t<ChannelQuaternion Pivot=\"2\" Type=\"Orientation\" FirstFrame=\"0\"/>\r\n"));
}

TEST(W3DAnimation, NoChannelsAndTheHierarchyIndexCountingFromOne) {
  EXPECT_EQ(AnimationText(test::AnimationInstance(1, 9, 30, {}), kHierarchyFromOneAnimationTypeHash),
            Declaration("<!-- There is no guarantee that the extracted animation is correct! - Tamsel -->\r\n"
                        "\t<W3DAnimation id=\"anim\" Hierarchy=\"first_skl\" NumFrames=\"9\" FrameRate=\"30\">\r\n"
                        "\t\t<Channels/>\r\n"
                        "\t</W3DAnimation>\r\n"));
  // Frame count and rate are printed unsigned as well. The huge count is not refused, because
  // without channels no frames would be written.
  EXPECT_EQ(AnimationText(test::AnimationInstance(1, 0xFFFFFFFF, 0xFFFFFFFF, {})),
            Declaration("<!-- There is no guarantee that the extracted animation is correct! - Tamsel -->\r\n"
                        "\t<W3DAnimation id=\"anim\" Hierarchy=\"skl\" NumFrames=\"4294967295\" FrameRate=\"4294967295\">\r\n"
                        "\t\t<Channels/>\r\n"
                        "\t</W3DAnimation>\r\n"));
}

// Halfway to the negated key (0, 0, 0.6, 0.8) the sum is (0, 0, 0.6, 1.8); divided by its length
// 1.89737 it gives Z 0.316228 and W 0.948683. Going to the stored key instead would take the long
// way round.
TEST(W3DAnimation, QuaternionKeysTakeTheShorterWayAndEqualKeysRepeatTheFirst) {
  // Dot product -0.8: interpolated towards the negated second key, which is written negated; the
  // next pair (gap 1) writes its key as stored.
  const ChannelSpec turn = Keys(3, {0, 2, 3}, {0, 0, 0, 1, 0, 0, -0.6f, -0.8f, 0, 0, 0.6f, -0.8f});
  // Equal keys have no angle between them to divide by; frames 0 to 3 are four copies of the first
  // key.
  const ChannelSpec still = Keys(3, {0, 3}, {0, 0, 0, 1, 0, 0, 0, 1});
  EXPECT_EQ(AnimationText(test::AnimationInstance(1, 2, 30, {turn, still})),
            Expected(2, "\t\t\t<ChannelQuaternion Pivot=\"2\" Type=\"Orientation\" FirstFrame=\"0\">\r\n"
                        "\t\t\t\t<Frame X=\"0.000000\" Y=\"0.000000\" Z=\"0.000000\" W=\"1.000000\"/>\r\n"
                        "\t\t\t\t<Frame X=\"0.000000\" Y=\"0.000000\" Z=\"0.316228\" W=\"0.948683\"/>\r\n"
                        "\t\t\t\t<Frame X=\"0.000000\" Y=\"0.000000\" Z=\"0.600000\" W=\"0.800000\"/>\r\n"
                        "\t\t\t\t<Frame X=\"0.000000\" Y=\"0.000000\" Z=\"0.600000\" W=\"-0.800000\"/>\r\n"
                        "\t\t\t</ChannelQuaternion>\r\n"
                        "\t\t\t<ChannelQuaternion Pivot=\"2\" Type=\"Orientation\" FirstFrame=\"0\">\r\n"
                        "\t\t\t\t<Frame X=\"0.000000\" Y=\"0.000000\" Z=\"0.000000\" W=\"1.000000\"/>\r\n"
                        "\t\t\t\t<Frame X=\"0.000000\" Y=\"0.000000\" Z=\"0.000000\" W=\"1.000000\"/>\r\n"
                        "\t\t\t\t<Frame X=\"0.000000\" Y=\"0.000000\" Z=\"0.000000\" W=\"1.000000\"/>\r\n"
                        "\t\t\t\t<Frame X=\"0.000000\" Y=\"0.000000\" Z=\"0.000000\" W=\"1.000000\"/>\r\n"
                        "\t\t\t</ChannelQuaternion>\r\n"));
}

// ---- failures

struct BrokenCase {
  const char* Name;
  // A function, so that the bytes are built when the test runs and not while the table is set up.
  std::function<Bytes()> Data;
  uint32_t TypeHash;
  // Compared in full, so a change to a message in the converter has to be repeated here.
  const char* Message;
  // A floating-point fault shows only while decoding: frames before it were written (the file
  // is then not kept).
  bool FoundWhileDecoding = false;
};
// GoogleTest finds this overload by argument lookup and prints the case name; otherwise it would
// dump the bytes of the structure.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.Name; }

class BrokenW3DAnimation : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenW3DAnimation, FailsWithItsMessageBeforeAddingAnything) {
  try {
    // The flag is inverted: a fault found while decoding may leave output behind, so the check for
    // an empty declaration is skipped for it.
    AnimationText(GetParam().Data(), GetParam().TypeHash, kReferences, !GetParam().FoundWhileDecoding);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().Message);
  }
}

// Damages a copy by overwriting four bytes at the given offset; the size stays the same.
Bytes With(Bytes data, uint64_t offset, uint32_t value) {
  WriteU32(data, offset, value);
  return data;
}

// Shortens a copy from its end. The caller must not take more bytes than there are, since the
// unsigned difference would wrap round.
Bytes Cut(Bytes data, size_t less) {
  data.resize(data.size() - less);
  return data;
}

Bytes One(uint32_t frameCount, const ChannelSpec& c) { return test::AnimationInstance(1, frameCount, 30, {c}); }

// The first channel record starts at 28: kind, type, -, V, pivot, then its own fields.
constexpr uint64_t kRecord = 28;
// Leads to values that are not numbers: infinity times the zero factor, or infinity minus infinity
// between two keys.
const float kInfinity = std::numeric_limits<float>::infinity();

// The limits are met closely. The header case has 23 of 24 bytes. The record offset 0xFFFFFFF0
// plus 40 would wrap to 24 in 32 bits and seem valid. The delta 0x70 is 7.0, and 7 x 3e38 exceeds
// the single-precision maximum of about 3.4e38. In the quaternion length case each component,
// about 3.01e38, still fits, but the length, about 4.26e38, does not. The key frame 0x8005 counts
// as 5 and so lies before 9.
INSTANTIATE_TEST_SUITE_P(
    All, BrokenW3DAnimation,
    ::testing::Values(
        BrokenCase{"Header", [] { return Bytes(23, 0); }, 0, "W3D animation: the header lies outside the instance data"},
        BrokenCase{"HierarchyZeroCountingFromOne", [] { return test::AnimationInstance(0, 1, 30, {}); },
                   kHierarchyFromOneAnimationTypeHash, "List index out of bounds (-1)"},
        BrokenCase{"HierarchyPastTheList", [] { return test::AnimationInstance(2, 1, 30, {}); }, 0,
                   "List index out of bounds (2)"},
        BrokenCase{"ChannelTable", [] { return With(test::AnimationInstance(1, 1, 30, {}), 16, 1); }, 0,
                   "W3D animation: the channel table lies outside the instance data"},
        BrokenCase{"ChannelRecordOffset", [] { return With(One(1, Keys(0, {0}, {1})), 24, 0xFFFFFFF0); }, 0,
                   "W3D animation: the record of channel 0 lies outside the instance data"},
        // 40 bytes hold a key-list record but not a delta record.
        BrokenCase{"DeltaRecordCut", [] { return Cut(One(0, Delta(0, 1, {}, 8, {})), 4); }, 0,
                   "W3D animation: the record of channel 0 lies outside the instance data"},
        BrokenCase{"InitialValue", [] { return Cut(One(1, Delta(3, 1, {0, 0, 0, 1}, 8, {})), 1); }, 0,
                   "W3D animation: the initial value of channel 0 lies outside the instance data"},
        // 18 frames reach into the second block.
        BrokenCase{"LastFramesDeltaBlock", [] { return One(18, Delta(0, 1, {}, 4, Record(4, 8, {}))); }, 0,
                   "W3D animation: the delta data of channel 0 lies outside the instance data"},
        BrokenCase{"FrameNumbers", [] { return With(One(2, Keys(0, {0, 4}, {0, 1})), kRecord + 24, 1000); }, 0,
                   "W3D animation: the key data of channel 0 lies outside the instance data"},
        BrokenCase{"KeyValues", [] { return Cut(One(2, Keys(0, {0, 4}, {0, 1})), 1); }, 0,
                   "W3D animation: the key data of channel 0 lies outside the instance data"},
        BrokenCase{"FirstKeyValue", [] { return Cut(One(9, Keys(3, {0}, {0, 0, 0, 1})), 1); }, 0,
                   "W3D animation: the key data of channel 0 lies outside the instance data"},
        BrokenCase{"ZeroBitsPerDelta", [] { return One(2, Delta(0, 1, {}, 0, Bytes(8, 0))); }, 0,
                   "W3D animation: channel 0 stores 0 bits per delta (division by zero)"},
        BrokenCase{"QuaternionOfFourZeros",
                   [] { return One(2, Delta(3, 1, {}, 8, Concat({Record(8, 0, {}), Record(8, 0, {}), Record(8, 0, {}),
                                                                 Record(8, 0, {})}))); },
                   0, "W3D animation: channel 0, frame 1: a quaternion of four zeros cannot be normalised "
                      "(invalid floating point operation)", true},
        BrokenCase{"DeltaBeyondSingle", [] { return One(2, Delta(0, 3e38f, {}, 8, Record(8, 8, {0x70}))); }, 0,
                   "W3D animation: channel 0, frame 1: the value does not fit into single precision "
                   "(floating point overflow)", true},
        BrokenCase{"DeltaNotANumber", [] { return One(2, Delta(0, kInfinity, {}, 8, Record(8, 0, {0x10}))); }, 0,
                   "W3D animation: channel 0, frame 1: the value is not a number (invalid floating point operation)", true},
        BrokenCase{"QuaternionLengthBeyondSingle",
                   [] { return One(2, Delta(3, 3e38f, {}, 8, Concat({Record(8, 8, {0x10}), Record(8, 8, {0x10}),
                                                                    Record(8, 0, {}), Record(8, 0, {})}))); },
                   0, "W3D animation: channel 0, frame 1: the value does not fit into single precision "
                      "(floating point overflow)", true},
        BrokenCase{"InterpolationNotANumber", [] { return One(2, Keys(0, {0, 2}, {kInfinity, kInfinity})); }, 0,
                   "W3D animation: channel 0, frame 1: the value is not a number (invalid floating point operation)", true},
        BrokenCase{"TypeIndexFive", [] { return One(1, Keys(5, {0}, {1})); }, 0,
                   "W3D animation: channel 0 has the type index 5, which names no channel type"},
        BrokenCase{"TypeIndexNegative", [] { return One(1, Keys(-1, {0}, {1})); }, 0,
                   "W3D animation: channel 0 has the type index -1, which names no channel type"},
        BrokenCase{"VectorLengthTwo", [] { return With(One(1, Keys(0, {0}, {1, 2})), kRecord + 12, 2); }, 0,
                   "W3D animation: channel 0 has the vector length 2 (1 or 4 can be decoded)"},
        BrokenCase{"DecreasingKeyFrames", [] { return One(2, Keys(0, {0, 9, 0x8005}, {0, 1, 2})); }, 0,
                   "W3D animation: channel 0 has key frame numbers that decrease (from 9 to 5)"},
        BrokenCase{"BillionsOfFramesFromOneKey", [] { return One(4000000000u, Keys(0, {0}, {1})); }, 0,
                   "W3D animation: the animation would write more than 5000000 frames, far more than any real "
                   "animation; its header is damaged"},
        BrokenCase{"FramesTimesChannels",
                   [] {
                     const ChannelSpec c = Keys(0, {0}, {1});
                     // The limit applies to the sum over the channels: 2,500,001 frames would pass
                     // for one, but two make 5,000,002. With one repeated key each, the instance
                     // data stay tiny, so their size cannot reveal the excess.
                     return test::AnimationInstance(1, 2'500'001, 30, {c, c});
                   },
                   0,
                   "W3D animation: the animation would write more than 5000000 frames, far more than any real "
                   "animation; its header is damaged"}),
    [](const ::testing::TestParamInfo<BrokenCase>& p) { return std::string(p.param.Name); });

}  // namespace
}  // namespace velquin
