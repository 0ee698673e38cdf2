// Extract Sources over a built stream holding the W3D types, headless.
#include <gtest/gtest.h>

#include <set>

#include "ExpectedDeclaration.h"
#include "ExtractSources.h"
#include "HeadlessHost.h"
#include "ManifestState.h"
#include "StreamBuilder.h"
#include "TempDir.h"
#include "W3DInstances.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using test::BuiltAsset;
using test::Declaration;

// The numbers have no meaning of their own here. They have to agree between an asset and the
// references that name it, as {kHierarchyType, 0x4001} in a container finds the skeleton made with
// that same pair.
constexpr uint32_t kHierarchyType = 0x3001, kContainerType = 0x3002, kBoxType = 0x3003, kMeshType = 0x3004,
                   kAnimationType = 0x3005;

// The type id stands next to the type name here, while MakeAsset takes it after the asset id. Keep
// the two orders in mind when changing a call.
BuiltAsset Asset(std::string type, uint32_t typeId, std::string id, uint32_t instanceId, Bytes instance) {
  BuiltAsset asset = test::MakeAsset(std::move(type), std::move(id), typeId, instanceId);
  asset.Instance = std::move(instance);
  return asset;
}

// Each test builds its assets, calls Open and then ExtractAll, and afterwards looks at Host for
// what was asked or reported and at the output folder for what was written.
class W3DExtractTest : public ::testing::Test {
 protected:
  void Open(std::vector<BuiltAsset> assets) {
    test::StreamSpec layout;
    layout.Assets = std::move(assets);
    test::WriteStream(Dir / "stream.manifest", layout);
    // The stream is loaded with a host of its own, so Host records nothing but the extraction.
    // Tests that compare the whole of Host.Calls depend on this.
    test::HeadlessHost opening;
    State = LoadManifest(Dir / "stream.manifest", opening);
    // Written iterates over this folder and would throw if it were missing. Creating it here also
    // lets a test remove it between two runs.
    fs::create_directories(Out());
    Host.ChosenFolder = Out();
  }
  void ExtractAll() {
    std::vector<const TAssetIndex*> items;
    // The items are plain pointers into State, in the order of its name list, so State has to stay
    // unchanged while the extraction runs.
    for (const auto& entry : State.AssetNameList) items.push_back(entry.Index.get());
    ExtractSources(State, items, Settings, Host);
  }
  fs::path Out() const { return Dir / "out"; }
  // A set makes the comparison independent of the order in which the file system lists the folder.
  // Every entry counts, so a leftover partial file would show up as well.
  std::set<std::string> Written() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Out())) names.insert(entry.path().filename().string());
    return names;
  }
  // Reads the raw bytes, so the comparison covers the CR LF line ends too.
  std::string Text(const std::string& name) const {
    const Bytes bytes = test::ReadFileBytes(Out() / name);
    return std::string(bytes.begin(), bytes.end());
  }

  // Dir has to be declared before Settings, whose initialiser uses its path. Members are destroyed
  // in reverse order, so the folder also outlives the other members.
  test::TempDir Dir;
  ManifestState State;
  test::HeadlessHost Host;
  TExtractSettings Settings{Dir.Path() / "last", Dir.Path() / "decoder"};
};

// Seven assets go in and six files are expected, since the mesh, which has no instance data, gets
// none. The ids show both sides of the name rule: "tank_SKL" and "tank_skn" are used as they are,
// while "a.b" gains "_HRC" and "tank" gains "_CTR".
TEST_F(W3DExtractTest, EachTypeWritesItsW3XUnderItsNameRule) {
  BuiltAsset skeleton = Asset("W3DHierarchy", kHierarchyType, "tank_SKL", 0x4001, test::HierarchyInstance({{}}, false));
  BuiltAsset otherSkeleton = Asset("W3DHierarchy", kHierarchyType, "a.b", 0x4002, test::HierarchyInstance({}, false));
  BuiltAsset box = Asset("W3DCollisionBox", kBoxType, "tank_box", 0x4003, test::CollisionBoxInstance({1, 2, 3}, {4, 5, 6}, 1));
  BuiltAsset mesh = Asset("W3DMesh", kMeshType, "tank_body", 0x4004, {});
  // The leading 0 picks the hierarchy from the references. Each record holds a name, a bone index
  // and a reference index, so {"BODY", 1, 1} sits on bone 1 and shows reference 1, the mesh.
  BuiltAsset container = Asset("W3DContainer", kContainerType, "tank_skn", 0x4005,
                               test::ContainerInstance(0, {{"BODY", 1, 1}, {"BOX", 0, 2}}));
  // The order matters, because the instance data names these entries by position: 0 is the
  // hierarchy, 1 the mesh and 2 the box.
  container.References = {{kHierarchyType, 0x4001}, {kMeshType, 0x4004}, {kBoxType, 0x4003}};
  BuiltAsset otherContainer = Asset("W3DContainer", kContainerType, "tank", 0x4006, test::ContainerInstance(0, {}));
  otherContainer.References = {{kHierarchyType, 0x4002}};
  // Keys at frames 0 and 2 with the values 0 and 1 leave frame 1 to be interpolated, which gives
  // the 0.500000 in the expected text.
  test::ChannelSpec keys;
  keys.KeyFrames = {0, 2};
  keys.KeyValues = {0, 1};
  BuiltAsset animation =
      Asset("W3DAnimation", kAnimationType, "tank_skl.Spin", 0x4007, test::AnimationInstance(0, 3, 15, {keys}));
  animation.References = {{kHierarchyType, 0x4001}};
  Open({skeleton, otherSkeleton, box, mesh, container, otherContainer, animation});
  ExtractAll();
  EXPECT_EQ(Host.LastErrorMessage(), "");
  EXPECT_EQ(Written(), (std::set<std::string>{"tank_SKL.w3x", "a.b_HRC.w3x", "tank_box.w3x", "tank_skn.w3x",
                                              "tank_CTR.w3x", "tank_skl.Spin.w3x"}));
  // The warning comment takes the place of the line break with which the other expected elements
  // begin. Three frames are written for NumFrames 3 although the channel holds two keys.
  EXPECT_EQ(Text("tank_skl.Spin.w3x"),
            Declaration("<!-- There is no guarantee that the extracted animation is correct! - Tamsel -->\r\n"
                        "\t<W3DAnimation id=\"tank_skl.Spin\" Hierarchy=\"tank_SKL\" NumFrames=\"3\" FrameRate=\"15\">\r\n"
                        "\t\t<Channels>\r\n"
                        "\t\t\t<ChannelScalar Pivot=\"0\" Type=\"XTranslation\" FirstFrame=\"0\">\r\n"
                        "\t\t\t\t<Frame>0.000000</Frame>\r\n"
                        "\t\t\t\t<Frame>0.500000</Frame>\r\n"
                        "\t\t\t\t<Frame>1.000000</Frame>\r\n"
                        "\t\t\t</ChannelScalar>\r\n"
                        "\t\t</Channels>\r\n"
                        "\t</W3DAnimation>\r\n"));
  // The type of the referenced asset chooses the child element: reference 1 is a W3DMesh and
  // becomes Mesh, reference 2 is a W3DCollisionBox and becomes CollisionBox.
  EXPECT_EQ(Text("tank_skn.w3x"), Declaration("\r\n"
                                              "\t<W3DContainer id=\"tank_skn\" Hierarchy=\"tank_SKL\">\r\n"
                                              "\t\t<SubObject SubObjectID=\"BODY\" BoneIndex=\"1\">\r\n"
                                              "\t\t\t<RenderObject>\r\n"
                                              "\t\t\t\t<Mesh>tank_body</Mesh>\r\n"
                                              "\t\t\t</RenderObject>\r\n"
                                              "\t\t</SubObject>\r\n"
                                              "\t\t<SubObject SubObjectID=\"BOX\" BoneIndex=\"0\">\r\n"
                                              "\t\t\t<RenderObject>\r\n"
                                              "\t\t\t\t<CollisionBox>tank_box</CollisionBox>\r\n"
                                              "\t\t\t</RenderObject>\r\n"
                                              "\t\t</SubObject>\r\n"
                                              "\t</W3DContainer>\r\n"));
  // A container without sub-objects is closed in its start tag.
  EXPECT_EQ(Text("tank_CTR.w3x"), Declaration("\r\n\t<W3DContainer id=\"tank\" Hierarchy=\"a.b\"/>\r\n"));
  EXPECT_EQ(Text("a.b_HRC.w3x"), Declaration("\r\n\t<W3DHierarchy id=\"a.b\"/>\r\n"));
  EXPECT_EQ(Text("tank_box.w3x"), Declaration("\r\n"
                                              "\t<W3DCollisionBox id=\"tank_box\" JoypadPickingOnly=\"true\">\r\n"
                                              "\t\t<Center X=\"1.000000\" Y=\"2.000000\" Z=\"3.000000\"/>\r\n"
                                              "\t\t<Extent X=\"4.000000\" Y=\"5.000000\" Z=\"6.000000\"/>\r\n"
                                              "\t</W3DCollisionBox>\r\n"));
  // Just the start of the element is compared here, including the comment with the number 0 that
  // follows the tag.
  EXPECT_NE(Text("tank_SKL.w3x").find("<W3DHierarchy id=\"tank_SKL\"><!-- 0 -->"), std::string::npos);
}

// The question has to come before the instance data is read. Each of the four types is covered, so
// moving the read ahead of the question in one converter makes this test fail.
TEST_F(W3DExtractTest, DeclinedQuestionReadsNothingAndKeepsTheOldFile) {
  // Instance data too short for any of the types: reading it would fail the run.
  Open({Asset("W3DCollisionBox", kBoxType, "box", 0x4101, Bytes(3, 0)),
        Asset("W3DHierarchy", kHierarchyType, "h", 0x4102, Bytes(3, 0)),
        Asset("W3DContainer", kContainerType, "c", 0x4103, Bytes(3, 0)),
        Asset("W3DAnimation", kAnimationType, "a", 0x4104, Bytes(3, 0))});
  const Bytes old{'o', 'l', 'd'};
  // Same order as the assets, because the list is compared with the questions as they were asked.
  // The names follow the suffix rule: "h" gives h_HRC.w3x and "c" gives c_CTR.w3x.
  const std::vector<fs::path> files{Out() / "box.w3x", Out() / "h_HRC.w3x", Out() / "c_CTR.w3x", Out() / "a.w3x"};
  for (const fs::path& file : files) test::WriteFileBytes(file, old);
  // One answer for each asset. A No skips that asset and the run goes on to the next one,
  // otherwise fewer than four questions would be recorded.
  Host.OverwriteAnswers = {Host::No, Host::No, Host::No, Host::No};
  ExtractAll();
  EXPECT_EQ(Host.OverwriteQuestions, files);
  EXPECT_TRUE(Host.Errors.empty());
  for (const fs::path& file : files) EXPECT_EQ(test::ReadFileBytes(file), old) << file;
}

// The frame count is tested against the limit of 5000000 before frames are decoded. One key is
// enough for the channel, as the count of 4000000000 stands in the animation's header.
TEST_F(W3DExtractTest, AnimationRefusedForItsFrameCountWritesNothing) {
  test::ChannelSpec oneKey;
  oneKey.KeyFrames = {0};
  oneKey.KeyValues = {1};
  BuiltAsset animation =
      Asset("W3DAnimation", kAnimationType, "huge", 0x4301, test::AnimationInstance(0, 4000000000u, 30, {oneKey}));
  animation.References = {{kHierarchyType, 0x4302}};
  Open({animation});
  ExtractAll();
  // The complete list of calls is compared, so the refusal has to be the one thing reported after
  // the start.
  EXPECT_EQ(Host.Calls, (std::vector<std::string>{"start 1 Extracting Sources:",
                                                  "error W3D animation: the animation would write more than 5000000 "
                                                  "frames, far more than any real animation; its header is damaged"}));
  EXPECT_TRUE(Written().empty());
}

TEST_F(W3DExtractTest, AnimationFailingAtALaterFrameLeavesNoFile) {
  // The first channel's frames are written before the second one's first decoded frame turns
  // out to be a quaternion of four zeros (no initial value, every header byte 0).
  test::ChannelSpec keys;
  // This channel is valid and comes first, so that output has already been produced when the
  // second channel fails. The error counts channels from 0 and therefore names channel 1.
  keys.KeyFrames = {0, 2};
  keys.KeyValues = {0, 1};
  test::ChannelSpec zeros;
  zeros.Delta = true;
  zeros.Type = 3;
  zeros.VectorLength = 4;
  zeros.Blocks.assign(4 * 17, 0);
  BuiltAsset animation =
      Asset("W3DAnimation", kAnimationType, "broken", 0x4401, test::AnimationInstance(0, 3, 30, {keys, zeros}));
  animation.References = {{kHierarchyType, 0x4402}};
  Open({animation});
  ExtractAll();
  EXPECT_EQ(Host.LastErrorMessage(), "W3D animation: channel 1, frame 1: a quaternion of four zeros cannot be "
                                     "normalised (invalid floating point operation)");
  // What was written for the first channel has to be gone again, whatever name it was stored
  // under.
  EXPECT_TRUE(Written().empty());
}

// Sub-objects with empty names that all name one mesh, which is the hierarchy too: at 16 bytes of
// instance data for the header and for each record, the names may be 256 bytes each.
struct RepeatedNameCase {
  // Name labels the case in failure messages. The text that counts towards the limit is the mesh
  // id, built from NameLength.
  const char* Name;
  uint32_t Records;
  size_t NameLength;
  bool Written;
};

TEST_F(W3DExtractTest, ContainerNamesAreBoundByItsInstanceData) {
  // With three records the instance data is 16 + 3 * 16 = 64 bytes, which allows 16 * 64 = 1024
  // bytes of names. The mesh name counts once for each record and once as the hierarchy: 4 * 256 =
  // 1024 still fits, 4 * 257 = 1028 does not.
  const RepeatedNameCase cases[] = {{"just inside", 3, 256, true},
                                    {"one byte over", 3, 257, false},
                                    {"a 64 KiB name a thousand times", 1000, 65536, false}};
  for (const RepeatedNameCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Removes the file of the previous case, so Written shows the current case alone. Open creates
    // the folder again.
    fs::remove_all(Out());
    const std::string name(c.NameLength, 'm');
    // Reference 0 serves as the hierarchy and as the object of each record, which is how one long
    // name is repeated without making the instance data longer.
    BuiltAsset container = Asset("W3DContainer", kContainerType, "c", 0x4601,
                                 test::ContainerInstance(0, std::vector<test::SubObjectSpec>(c.Records, {"", 0, 0})));
    container.References = {{kMeshType, 0x4602}};
    Open({container, Asset("W3DMesh", kMeshType, name, 0x4602, {})});
    // Host lives through all cases, and the failing ones compare its complete list of calls.
    Host.Calls.clear();
    ExtractAll();
    if (!c.Written) {
      EXPECT_EQ(Host.Calls, (std::vector<std::string>{"start 2 Extracting Sources:",
                                                      "error W3D container: the names together are more than 16 "
                                                      "times as long as the instance data; the data is damaged"}));
      EXPECT_TRUE(Written().empty());
      continue;
    }
    std::string subObjects;
    // The expected text repeats the full name for each record. This growth of the output is what
    // the limit holds down.
    for (uint32_t i = 0; i < c.Records; ++i)
      subObjects += "\t\t<SubObject SubObjectID=\"\" BoneIndex=\"0\">\r\n"
                    "\t\t\t<RenderObject>\r\n"
                    "\t\t\t\t<Mesh>" + name + "</Mesh>\r\n"
                    "\t\t\t</RenderObject>\r\n"
                    "\t\t</SubObject>\r\n";
    EXPECT_EQ(Host.LastErrorMessage(), "");
    EXPECT_EQ(Written(), std::set<std::string>{"c_CTR.w3x"});
    EXPECT_EQ(Text("c_CTR.w3x"), Declaration("\r\n\t<W3DContainer id=\"c\" Hierarchy=\"" + name + "\">\r\n" +
                                             subObjects + "\t</W3DContainer>\r\n"));
  }
}

TEST_F(W3DExtractTest, FailureEndsTheRunAtTheAssetAndWritesNoW3X) {
  // Hierarchy index 2 with a single reference is out of range, and the index appears in the error
  // text.
  BuiltAsset container = Asset("W3DContainer", kContainerType, "c_skn", 0x4201, test::ContainerInstance(2, {}));
  container.References = {{kHierarchyType, 0x4202}};
  Open({container, Asset("W3DCollisionBox", kBoxType, "after", 0x4203, test::CollisionBoxInstance({}, {}, 0))});
  ExtractAll();
  // The box after the container is valid and would be written if the run went on. The start call
  // still counts both assets.
  EXPECT_EQ(Host.Calls, (std::vector<std::string>{"start 2 Extracting Sources:", "error List index out of bounds (2)"}));
  EXPECT_TRUE(Written().empty());
}

}  // namespace
}  // namespace velquin
