/*
 * Tests `VideoStore` directly, over a private temp folder, a real `DocStore`, a manual clock and
 * main queue, an inline background queue, and a fake probe and exporter. The static helpers are
 * covered by tables: id checks, clip time labels, copy file names, and clamping clip ranges to
 * nanoseconds. The fixture tests cover import, delete, trim and export copies, watching both the
 * library folder and the stored records. Trim answers through a callback: invalid requests answer
 * before `trim` returns, while real cuts answer only after the exporter is finished by hand and
 * the main queue is drained.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>

#include "content/DocStore.h"
#include "core/PrivateTempDir.h"
#include "core/Settings.h"
#include "fakes/FakeVideoMedia.h"
#include "fakes/ManualClock.h"
#include "fakes/ManualMainQueue.h"
#include "services/VideoStore.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

// Upper bound for waiting on the store's outstanding work at teardown, so a stuck write cannot
// hang the run.
constexpr double kHangGuardSeconds = 60;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

// A library over a fresh folder, with a real documents store and fake media.
class VideoStoreTest : public ::testing::Test {
protected:
    // Members are initialized in declaration order, so `root_` is set before `settings_`, `docs_`
    // and `videos_` build paths from it, and `clock_` exists before `main_`.
    VideoStoreTest()
        : root_(makePrivateTempDir("vx-videostore-test-")),
          settings_(root_ / "settings.json"),
          docs_(std::make_shared<DocStore>(main_, settings_, root_ / "data" / "VXOffice",
                                           root_ / "www", clock_, outstanding_)),
          videos_({main_, background_, clock_, probe_, exporter_},
                  root_ / "data" / "VXOffice" / "video" / "files", root_ / "tmp") {
        fs::create_directories(root_ / "outside");
    }
    // The store is released first, then its outstanding work is awaited before the folder is
    // removed. Removal errors are ignored.
    ~VideoStoreTest() override {
        docs_.reset();
        outstanding_.waitUntilDone(kHangGuardSeconds);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Writes `bytes` to a file in the "outside" folder, standing for a file the user owns.
    fs::path writeOutside(const std::string& name, const std::string& bytes = "movie") {
        fs::path file = root_ / "outside" / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    static std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // Returns the sorted file names in the library folder, so tests can compare it against exact
    // lists.
    std::vector<std::string> libraryFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(videos_.dir())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::optional<Json> storedRecord(const std::string& id) {
        return docs_->get(OfficeApp::video, "docs", id);
    }
    // A video in the library with a record named `name` (none: no record).
    std::string addVideo(std::optional<std::string> name, const std::string& ext = "mp4") {
        auto made =
            videos_.importFile(writeOutside("source." + ext, "source bytes"), name, true, *docs_);
        EXPECT_TRUE(made);
        const std::string id = (*made)["id"];
        if (!name) docs_->remove(OfficeApp::video, "docs", id);
        return id;
    }

    // Filled by the trim callback: `answered` marks the call, and exactly one of `record` or
    // `error` is expected.
    struct TrimAnswer {
        bool answered = false;
        std::optional<Json> record;
        std::optional<std::string> error;
    };
    // The callback shares ownership of the answer, so a late reply still has somewhere to go. The
    // drain delivers replies posted to the main queue. A second reply fails the test.
    std::shared_ptr<TrimAnswer> trim(const std::string& id, double start, double end) {
        auto answer = std::make_shared<TrimAnswer>();
        videos_.trim(id, start, end, docs_,
                     [answer](std::optional<Json> record, std::optional<std::string> error) {
                         EXPECT_FALSE(answer->answered) << "answered twice";
                         *answer = {true, std::move(record), std::move(error)};
                     });
        main_.drain();
        return answer;
    }

    fs::path root_;
    ManualClock clock_;
    ManualMainQueue main_{clock_};
    InlineWorkQueue background_;
    Settings settings_;
    OutstandingWork outstanding_;
    FakeVideoProbe probe_;
    FakeClipExporter exporter_;
    std::shared_ptr<DocStore> docs_;
    VideoStore videos_;
};

// `valid` is both the expected `isValidId` result and whether `fileURL` should find a file under
// that id.
struct IdCase {
    const char* name;
    std::string id;
    bool valid;
};

class VideoIds : public VideoStoreTest, public ::testing::WithParamInterface<IdCase> {};

TEST_P(VideoIds, FollowTheRuleAndOnlyValidOnesFindFiles) {
    const auto& id = GetParam().id;
    EXPECT_EQ(VideoStore::isValidId(id), GetParam().valid);
    // A file under the id's name is found only for a valid id.
    std::ofstream(videos_.dir() / (id + ".mp4")) << "x";
    EXPECT_EQ(videos_.fileURL(id).has_value(), GetParam().valid);
}

// Letters of any script, combining marks after a base character, other scripts' digits, '_' and
// '-' are all accepted, up to 79 'a's. Refused are the empty id, 80 'a's, '.', space, '/', a
// leading combining mark, invalid UTF-8 and an embedded NUL.
INSTANTIATE_TEST_SUITE_P(
    Rule, VideoIds,
    ::testing::Values(IdCase{"Made", "vlq0v4o9s5234", true},
                      IdCase{"AccentedLetters", "Caf\u00e9_\u00fcber-2", true},
                      IdCase{"CombiningMark", "Cafe\u0301", true},
                      IdCase{"OtherScriptDigits", "\u0663\u0664x", true},
                      IdCase{"SeventyNine", std::string(79, 'a'), true}, IdCase{"Empty", "", false},
                      IdCase{"Eighty", std::string(80, 'a'), false},
                      IdCase{"FullStop", "a.b", false}, IdCase{"Space", "a b", false},
                      IdCase{"Slash", "a/b", false}, IdCase{"ParentFolder", "../x", false},
                      IdCase{"LeadingMark", "\u0301a", false}, IdCase{"NotUtf8", "a\xff", false},
                      IdCase{"Nul", std::string("a\0b", 3), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoStoreTest, NewIdsAreTheTimeInBase36AndFourRandomDigits) {
    // Sets the clock to exactly 1,700,000,000,000 ms whatever it held, so the time part of every
    // id is fixed.
    clock_.advanceMs(-clock_.nowMs() + 1'700'000'000'000);
    // After "v", the time part is the fixed literal. It is followed by four digits with no leading
    // zero, which the 50 draws must all match.
    const std::regex shape("v(loyw3v28)([1-9][0-9]{3})");
    for (int i = 0; i < 50; ++i) {
        const std::string id = videos_.newId();
        EXPECT_TRUE(std::regex_match(id, shape)) << id;
        EXPECT_TRUE(VideoStore::isValidId(id));
    }
}

struct ClipTimeCase {
    double seconds;
    const char* label;
};

class ClipTimes : public ::testing::TestWithParam<ClipTimeCase> {};

TEST_P(ClipTimes, AreWholeMinutesAndTwoDigitSeconds) {
    EXPECT_EQ(VideoStore::clipTime(GetParam().seconds), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(Labels, ClipTimes,
                         ::testing::Values(ClipTimeCase{75.9, "1.15"}, ClipTimeCase{5, "0.05"},
                                           ClipTimeCase{65, "1.05"}, ClipTimeCase{130.5, "2.10"},
                                           ClipTimeCase{0, "0.00"}, ClipTimeCase{3600, "60.00"},
                                           ClipTimeCase{59.999, "0.59"}, ClipTimeCase{-3, "0.00"},
                                           ClipTimeCase{kNaN, "0.00"},
                                           ClipTimeCase{1e300, "153722867280912930.07"},
                                           ClipTimeCase{kInfinity, "153722867280912930.07"}));

struct CopyNameCase {
    const char* name;
    std::string display;
    std::string file;
};

class CopyNames : public ::testing::TestWithParam<CopyNameCase> {};

TEST_P(CopyNames, AreSafeFileNames) {
    EXPECT_EQ(VideoStore::copyFileName(GetParam().display, "mp4"), GetParam().file);
}

// Path and shell separators, NUL and the line breaks \n, \r and U+2028 each become '_'. Tab and
// other controls stay. Surrounding whitespace, including U+3000, is trimmed, and an empty or
// all-blank name becomes "Video".
INSTANTIATE_TEST_SUITE_P(
    Names, CopyNames,
    ::testing::Values(CopyNameCase{"Plain", "Trip", "Trip.mp4"},
                      CopyNameCase{"Separators", "a/b:c?d\\e*f\"g<h>i|j",
                                   "a_b_c_d_e_f_g_h_i_j.mp4"},
                      CopyNameCase{"OnlySpaces", "   ", "Video.mp4"},
                      CopyNameCase{"Empty", "", "Video.mp4"},
                      CopyNameCase{"TabInside", "a\tb", "a\tb.mp4"},
                      CopyNameCase{"SpacesAtEnds", " \t Trip \u3000", "Trip.mp4"},
                      CopyNameCase{"LineBreaks", "x\ny\r\u2028z", "x_y__z.mp4"},
                      CopyNameCase{"Nul", std::string("a\0b", 3), "a_b.mp4"},
                      CopyNameCase{"OtherControlsStay", "a\x01z", "a\x01z.mp4"},
                      CopyNameCase{"OnlySeparators", "/", "_.mp4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CopyNameLength, LongNamesAreShortenedByWholeCharacters) {
    std::string name;
    // 300 repeats give 900 bytes, far over the limit.
    for (int i = 0; i < 300; ++i) name += "e\u0301";  // 3 bytes, one character
    const std::string file = VideoStore::copyFileName(name, "mov");
    EXPECT_LE(file.size(), 255u);
    EXPECT_GT(file.size(), 240u);
    EXPECT_TRUE(file.ends_with("e\u0301.mov")) << file;
    // Exactly at the limit it is kept whole.
    const std::string fits(251, 'a');
    EXPECT_EQ(VideoStore::copyFileName(fits, "mp4"), fits + ".mp4");
    EXPECT_EQ(VideoStore::copyFileName(fits + "b", "mp4"), fits + ".mp4");
}

struct RangeCase {
    const char* name;
    double start;
    double end;
    std::optional<double> duration;
    // `nullopt` means no range can be cut.
    std::optional<std::pair<std::int64_t, std::int64_t>> range;
};

class ClipRanges : public ::testing::TestWithParam<RangeCase> {};

// Start and end are clamped to 0 and the duration before conversion, so huge values never
// overflow. The range is `nullopt` when nothing of it lies inside the video, or when the duration
// is missing, infinite or the start is NaN.
TEST_P(ClipRanges, AreClampedToTheVideoBeforeNanoseconds) {
    EXPECT_EQ(VideoStore::clipRange(GetParam().start, GetParam().end, GetParam().duration),
              GetParam().range);
}

// Nanoseconds per second, the unit the exporter is given.
constexpr std::int64_t kSecond = 1'000'000'000;

INSTANTIATE_TEST_SUITE_P(
    Ranges, ClipRanges,
    ::testing::Values(RangeCase{"Inside", 10, 20, 30, std::pair{10 * kSecond, 20 * kSecond}},
                      RangeCase{"Fractions", 0.25, 1.5, 3, std::pair{kSecond / 4, kSecond * 3 / 2}},
                      RangeCase{"BeforeTheStart", -5, 5, 30, std::pair{0, 5 * kSecond}},
                      RangeCase{"PastTheEnd", 25, 40, 30, std::pair{25 * kSecond, 30 * kSecond}},
                      RangeCase{"Huge", 1, 1e300, 30, std::pair{kSecond, 30 * kSecond}},
                      RangeCase{"AllPastTheEnd", 40, 50, 30, std::nullopt},
                      RangeCase{"AllBeforeTheStart", -9, -1, 30, std::nullopt},
                      RangeCase{"HugeStart", 1e300, 1e301, 30, std::nullopt},
                      RangeCase{"NoDuration", 1, 2, std::nullopt, std::nullopt},
                      RangeCase{"EndlessDuration", 1, 2, kInfinity, std::nullopt},
                      RangeCase{"NotANumber", kNaN, 2, 30, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoStoreTest, ImportCopiesUnderANewIdAndRecordsTheFacts) {
    const fs::path source = writeOutside("Holiday.MOV", "holiday bytes");
    // The facts are read as duration, width and height.
    probe_.facts = {12.5, 240, 320};
    // With no name given, the name comes from the file name without its extension, which is
    // recorded in lower case.
    const auto record = videos_.importFile(source, std::nullopt, false, *docs_);
    ASSERT_TRUE(record);
    const std::string id = (*record)["id"];
    EXPECT_TRUE(VideoStore::isValidId(id));
    EXPECT_EQ((*record)["name"], "Holiday");
    EXPECT_EQ((*record)["ext"], "mov");
    // The size is the byte count of "holiday bytes", 13.
    EXPECT_EQ((*record)["size"], 13);
    EXPECT_EQ((*record)["duration"], 12.5);
    EXPECT_EQ((*record)["w"], 240.0);
    EXPECT_EQ((*record)["h"], 320.0);
    EXPECT_EQ((*record)["created"], clock_.nowMs());
    EXPECT_EQ((*record)["updated"], clock_.nowMs());
    // The returned record is the one stored under the video app's "docs".
    EXPECT_EQ(storedRecord(id), record);
    EXPECT_THAT(libraryFiles(), ::testing::ElementsAre(id + ".mov"));
    EXPECT_EQ(read(videos_.dir() / (id + ".mov")), "holiday bytes");
    // Not a move: the user's file stays.
    EXPECT_EQ(read(source), "holiday bytes");
}

// Passing `true` moves the file, so the source is gone afterwards, and the given name overrides
// the file's own.
TEST_F(VideoStoreTest, ImportMovesWhenAskedAndTakesTheGivenName) {
    const fs::path source = writeOutside("clip.m4v");
    const auto record = videos_.importFile(source, "Beach", true, *docs_);
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["name"], "Beach");
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(videos_.fileURL((*record)["id"]),
              videos_.dir() / ((*record)["id"].get<std::string>() + ".m4v"));
}

// The library receives the link target's bytes as a plain file, and the target stays in place.
TEST_F(VideoStoreTest, ImportOfALinkCopiesWhatItLeadsTo) {
    const fs::path target = writeOutside("real.mp4", "real");
    const fs::path link = root_ / "outside" / "link.mp4";
    fs::create_symlink(target, link);
    const auto record = videos_.importFile(link, std::nullopt, true, *docs_);
    ASSERT_TRUE(record);
    const fs::path stored = *videos_.fileURL((*record)["id"]);
    EXPECT_FALSE(fs::is_symlink(stored));
    EXPECT_EQ(read(stored), "real");
    EXPECT_EQ(read(target), "real");
}

TEST_F(VideoStoreTest, ImportOfAFileWithoutLengthRecordsTheIntegerZero) {
    // With no facts, the duration is stored as the integer 0 and the size as 0.0.
    probe_.facts = {};
    const auto record =
        videos_.importFile(writeOutside("text.mp4", "not a video"), std::nullopt, false, *docs_);
    ASSERT_TRUE(record);
    EXPECT_TRUE((*record)["duration"].is_number_integer());
    EXPECT_EQ((*record)["duration"], 0);
    EXPECT_EQ((*record)["w"], 0.0);
    // An infinite duration is also stored as an integer, never as a non-finite number.
    probe_.facts = {kInfinity, 1, 1};
    const auto endless = videos_.importFile(writeOutside("live.mp4"), std::nullopt, false, *docs_);
    EXPECT_TRUE((*endless)["duration"].is_number_integer());
}

TEST_F(VideoStoreTest, ImportRefusesWhatItCannotTakeAndStoresNothing) {
    // Refused are an unsupported extension, no extension, a missing path and a directory. None of
    // them leave anything behind, and the directory is not moved even though moving was asked for.
    EXPECT_FALSE(videos_.importFile(writeOutside("film.avi"), std::nullopt, false, *docs_));
    EXPECT_FALSE(videos_.importFile(writeOutside("noextension"), std::nullopt, true, *docs_));
    EXPECT_FALSE(videos_.importFile(root_ / "outside" / "gone.mp4", std::nullopt, true, *docs_));
    fs::create_directory(root_ / "outside" / "folder.mp4");
    EXPECT_FALSE(videos_.importFile(root_ / "outside" / "folder.mp4", std::nullopt, true, *docs_));
    EXPECT_TRUE(libraryFiles().empty());
    EXPECT_TRUE(fs::is_directory(root_ / "outside" / "folder.mp4"));
}

TEST_F(VideoStoreTest, DeleteRemovesFileAndRecordAndARecordWhoseFileIsGone) {
    const std::string id = addVideo("Trip");
    videos_.remove(id, *docs_);
    EXPECT_TRUE(libraryFiles().empty());
    EXPECT_FALSE(storedRecord(id));

    const std::string orphan = addVideo("Orphan");
    // The file is deleted behind the store's back, leaving only the record.
    fs::remove(*videos_.fileURL(orphan));
    videos_.remove(orphan, *docs_);
    EXPECT_FALSE(storedRecord(orphan));
}

TEST_F(VideoStoreTest, DeleteOfAnIdOutsideTheRuleTouchesNoFile) {
    const std::string kept = addVideo("Kept");
    // "../x" would name this file if ids were used as paths unchecked.
    const fs::path beside = videos_.dir().parent_path() / "x.mp4";
    std::ofstream(beside) << "beside";
    for (const std::string& id :
         std::vector<std::string>{"../x", "a/b", std::string(80, 'a'), ""}) {
        videos_.remove(id, *docs_);
    }
    EXPECT_TRUE(fs::exists(beside));
    EXPECT_THAT(libraryFiles(), ::testing::SizeIs(1));
    EXPECT_TRUE(storedRecord(kept));
}

TEST_F(VideoStoreTest, TrimOfAMissingVideoAnswersAtOnce) {
    for (const std::string& id :
         std::vector<std::string>{"vnothere1234", "../x", "a/b", std::string(80, 'a')}) {
        auto answer = std::make_shared<TrimAnswer>();
        // No drain here: every reply must come back before `trim` returns.
        videos_.trim(id, 0, 5, docs_, [answer](auto record, auto error) {
            *answer = {true, std::move(record), std::move(error)};
        });
        EXPECT_TRUE(answer->answered) << id;
        EXPECT_EQ(answer->error, "The video is missing") << id;
    }
    EXPECT_TRUE(exporter_.cuts.empty());
}

// `canExport` is copied into the fake exporter before trimming.
struct TrimRefusal {
    const char* name;
    double start;
    double end;
    bool canExport;
    const char* error;
};

class TrimRefusals : public VideoStoreTest, public ::testing::WithParamInterface<TrimRefusal> {};

TEST_P(TrimRefusals, AnswerOnceAndMakeNothing) {
    probe_.facts = {30, 320, 240};
    const std::string id = addVideo("Trip");
    exporter_.canExport = GetParam().canExport;
    const auto answer = trim(id, GetParam().start, GetParam().end);
    EXPECT_TRUE(answer->answered);
    EXPECT_FALSE(answer->record);
    EXPECT_EQ(answer->error, GetParam().error);
    EXPECT_TRUE(exporter_.cuts.empty());
    EXPECT_THAT(libraryFiles(), ::testing::SizeIs(1));
}

// A span of 0.05 s, a backwards or NaN range, and an exporter that cannot export all answer
// "Choose a start before the end". A range wholly past the 30 s end answers "Could not make the
// clip". None of them start a cut.
INSTANTIATE_TEST_SUITE_P(
    Trim, TrimRefusals,
    ::testing::Values(TrimRefusal{"TooShort", 10, 10.05, true, "Choose a start before the end"},
                      TrimRefusal{"Backwards", 10, 5, true, "Choose a start before the end"},
                      TrimRefusal{"NotANumber", kNaN, 5, true, "Choose a start before the end"},
                      TrimRefusal{"NoExporter", 1, 5, false, "Choose a start before the end"},
                      TrimRefusal{"PastTheEnd", 40, 50, true, "Could not make the clip"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoStoreTest, TrimCutsTheClampedPartIntoANewNamedVideo) {
    probe_.facts = {120, 320, 240};
    const std::string id = addVideo("Trip");
    const fs::path source = *videos_.fileURL(id);
    // 65–130.5 s against a 120 s video: the end is clamped, so the cut covers 65 s to 120 s.
    const auto answer = trim(id, 65, 130.5);
    ASSERT_EQ(exporter_.cuts.size(), 1u);
    EXPECT_EQ(exporter_.cuts[0].source, source);
    EXPECT_EQ(exporter_.cuts[0].startNs, 65 * kSecond);
    EXPECT_EQ(exporter_.cuts[0].endNs, 120 * kSecond);
    // The clip is written straight into the library folder.
    EXPECT_EQ(exporter_.cuts[0].output.parent_path(), videos_.dir());
    // The callback has not run yet; it waits for the exporter.
    EXPECT_FALSE(answer->answered);

    // The probe is changed before finishing, so the clip's duration (55) comes from probing the
    // new file, not from the cut length.
    probe_.facts = {55, 240, 320};
    exporter_.finishOldest(Result<void>::success(), "clip bytes");
    main_.drain();
    ASSERT_TRUE(answer->answered);
    ASSERT_TRUE(answer->record) << answer->error.value_or("");
    const Json& clip = *answer->record;
    // The times in the name are the ones asked for.
    EXPECT_EQ(clip["name"], "Trip (1.05\u20132.10)");
    EXPECT_EQ(clip["ext"], "mp4");
    EXPECT_EQ(clip["duration"], 55.0);
    EXPECT_NE(clip["id"], id);
    EXPECT_EQ(read(*videos_.fileURL(clip["id"])), "clip bytes");
    EXPECT_EQ(storedRecord(clip["id"]), clip);
    // The source is untouched; no hidden file is left.
    EXPECT_EQ(read(source), "source bytes");
    EXPECT_EQ(storedRecord(id).value()["name"], "Trip");
    EXPECT_THAT(libraryFiles(), ::testing::UnorderedElementsAre(
                                    id + ".mp4", clip["id"].get<std::string>() + ".mp4"));
}

TEST_F(VideoStoreTest, TrimOfAVideoWithoutRecordNamesTheClipVideo) {
    probe_.facts = {30, 320, 240};
    const std::string id = addVideo(std::nullopt, "mov");
    // 0.06 s is accepted here where 0.05 s was refused, and the end goes to the exporter unrounded
    // as 10,060,000,000 ns.
    const auto answer = trim(id, 10, 10.06);
    ASSERT_EQ(exporter_.cuts.size(), 1u);
    EXPECT_EQ(exporter_.cuts[0].endNs, 10'060'000'000);
    exporter_.finishOldest(Result<void>::success());
    main_.drain();
    ASSERT_TRUE(answer->record);
    // With no record the base name falls back to "Video"; both 10 s and 10.06 s label as "0.10".
    EXPECT_EQ((*answer->record)["name"], "Video (0.10\u20130.10)");
}

TEST_F(VideoStoreTest, AFailedCutAnswersItsErrorAndLeavesNothing) {
    probe_.facts = {30, 320, 240};
    const std::string id = addVideo("Trip");
    const auto first = trim(id, 1, 5);
    // The exporter's message becomes the error as it stands.
    exporter_.finishOldest(Result<void>::failure("Internal data stream error."), "partial");
    main_.drain();
    EXPECT_EQ(first->error, "Internal data stream error.");
    const auto second = trim(id, 1, 5);
    // An empty message falls back to "Could not make the clip".
    exporter_.finishOldest(Result<void>::failure(""), "partial");
    main_.drain();
    EXPECT_EQ(second->error, "Could not make the clip");
    // Partial output from both failures is removed, leaving only the source.
    EXPECT_THAT(libraryFiles(), ::testing::ElementsAre(id + ".mp4"));
}

TEST_F(VideoStoreTest, ExportCopyIsNamedAfterTheRecordAndOnlyTheNewestStays) {
    const std::string trip = addVideo("Trip: day 1/2?");
    const auto copy = videos_.exportCopy(trip, *docs_);
    ASSERT_TRUE(copy);
    // The copy goes to tmp/video-out, named by `copyFileName` from the record's name and the
    // video's extension.
    EXPECT_EQ(*copy, root_ / "tmp" / "video-out" / "Trip_ day 1_2_.mp4");
    EXPECT_EQ(read(*copy), "source bytes");

    const std::string unnamed = addVideo(std::nullopt, "m4v");
    const auto second = videos_.exportCopy(unnamed, *docs_);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->filename(), "Video.m4v");
    // Making a new copy deletes the previous one.
    EXPECT_FALSE(fs::exists(*copy));
    // Unknown ids and ids outside the rule give no copy.
    EXPECT_FALSE(videos_.exportCopy("vmissing1234", *docs_));
    EXPECT_FALSE(videos_.exportCopy("../x", *docs_));
}

}  // namespace
}  // namespace vx::test
