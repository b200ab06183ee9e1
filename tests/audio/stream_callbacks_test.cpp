// The library's callbacks reach the graph only on the GUI thread, through
// the mailbox: a metadata notice fires MetaChanged there unless its stream
// is no longer current, its element is gone, or the dispatcher is off; a
// status text fires ServerStatus there.
#include "audio/snd_stream_create_url.h"
#include "fake_snd.h"
#include "graph/dispatcher.h"
#include "platform/ui/mailbox.h"
#include "recorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using Log = std::vector<std::string>;

class StreamCallbacks : public ::testing::Test {
protected:
    FakeSnd snd;
    std::unique_ptr<THISND_StreamCreateURL> stream = std::make_unique<THISND_StreamCreateURL>();
    Recorder metaChanged{snd, "MetaChanged"};
    Recorder serverStatus{snd, "ServerStatus"};

    void SetUp() override {
        stream->Url = "http://127.0.0.1:8051/128";
        stream->MetaChanged = metaChanged.link();
        stream->ServerStatus = serverStatus.link();
        enableDispatch();
        mailboxServe(); // nothing left over from another test
        open(7);
    }
    void TearDown() override { disableDispatch(); }

    void open(uint32_t handle) {
        snd.createResults = {handle};
        TData v;
        stream->Open(v, 0);
        snd.take();
    }
    // Calls the sync callback as the library does: on a thread of its own.
    void librarySync(uint32_t channel) {
        SND_SYNCPROC* proc = snd.syncProc;
        void* user = snd.syncUser;
        std::thread([=] { proc(100, channel, 0, user); }).join();
    }
    void libraryDownload(const void* data, uint32_t length) {
        SND_DOWNLOADPROC* proc = snd.downloadProc;
        void* user = snd.downloadUser;
        std::thread([=] { proc(data, length, user); }).join();
    }
};

TEST_F(StreamCallbacks, MetaChangedFiresOnTheGuiThreadNotInTheCallback) {
    librarySync(7);
    EXPECT_TRUE(snd.log.empty()) << "fired on the library's thread";
    mailboxServe();
    EXPECT_EQ(snd.take(), (Log{"MetaChanged"}));
    EXPECT_EQ(metaChanged.lastThread, std::this_thread::get_id());
}

TEST_F(StreamCallbacks, NoticesThatPiledUpGiveOneRun) {
    librarySync(7);
    librarySync(7);
    mailboxServe();
    EXPECT_EQ(snd.take(), (Log{"MetaChanged"}));
}

TEST_F(StreamCallbacks, NoticeOfAReplacedStreamIsDropped) {
    SND_SYNCPROC* oldProc = snd.syncProc;
    void* oldUser = snd.syncUser;
    std::thread([=] { oldProc(100, 7, 0, oldUser); }).join();
    open(9); // the old stream is freed before the notice is served
    mailboxServe();
    EXPECT_TRUE(snd.take().empty());

    librarySync(9);
    mailboxServe();
    EXPECT_EQ(snd.take(), (Log{"MetaChanged"}));
}

TEST_F(StreamCallbacks, NoticeAfterAFailedOpenIsDropped) {
    librarySync(7);
    snd.createResults.clear();
    TData v;
    stream->Open(v, 0); // fails: no stream any more
    snd.take();
    mailboxServe();
    EXPECT_TRUE(snd.take().empty());
}

TEST_F(StreamCallbacks, NoticeAfterTheDispatcherIsOffIsDropped) {
    librarySync(7);
    disableDispatch();
    mailboxServe();
    enableDispatch();
    mailboxServe();
    EXPECT_TRUE(snd.take().empty());
}

TEST_F(StreamCallbacks, NoticeForADestroyedElementIsDropped) {
    librarySync(7);
    stream.reset();
    mailboxServe();
    EXPECT_TRUE(snd.take().empty());
}

TEST_F(StreamCallbacks, StatusTextReachesServerStatusOnTheGuiThread) {
    static const char status[] = "icy-name: Velmora FM";
    static const char audio[] = "\xFF\xFB\x90\x00";
    libraryDownload(audio, 4);   // stream data: ignored
    libraryDownload(nullptr, 0); // end of the download: ignored
    libraryDownload(status, 0);  // a status line
    EXPECT_TRUE(snd.log.empty());
    mailboxServe();
    EXPECT_EQ(snd.take(), (Log{"ServerStatus=icy-name: Velmora FM"}));
    EXPECT_EQ(serverStatus.lastThread, std::this_thread::get_id());
}

TEST_F(StreamCallbacks, StatusTextsAreDeliveredInOrderAndDroppedWithTheirElement) {
    static const char first[] = "HTTP/1.0 200 OK";
    static const char second[] = "icy-metaint: 16000";
    libraryDownload(first, 0);
    libraryDownload(second, 0);
    mailboxServe();
    EXPECT_EQ(snd.take(), (Log{"ServerStatus=HTTP/1.0 200 OK", "ServerStatus=icy-metaint: 16000"}));

    libraryDownload(first, 0);
    stream.reset();
    mailboxServe();
    EXPECT_TRUE(snd.take().empty());
}

namespace {
// A library that can tell what each change carried, as the real one can.
class SnapshotSnd : public FakeSnd {
public:
    std::string current;
    bool MetaSnapshot(uint32_t, std::string& text) override {
        text = current;
        return true;
    }
};
// Logs what the library's metadata reads as while the run goes on.
class HeldReader : public Element {
public:
    FakeSnd* snd = nullptr;
    void read(TData&, uint16_t) {
        const char* held = snd->metaNow(7);
        snd->note(std::string("run sees ") + (held ? held : "(null)"));
    }
};
} // namespace

TEST(StreamMetaChanges, EachChangeGetsItsOwnRunWithTheTextItCarriedInOrder) {
    SnapshotSnd snd;
    THISND_StreamCreateURL stream;
    HeldReader reader;
    reader.snd = &snd;
    stream.MetaChanged = makeLink<&HeldReader::read>(&reader);
    enableDispatch();
    mailboxServe();
    snd.createResults = {7};
    TData v;
    stream.Open(v, 0);
    snd.take();
    // Three changes arrive while the GUI thread is busy elsewhere.
    for (const char* title : {"StreamTitle='A';", "StreamTitle='B';", "StreamTitle='C';"}) {
        snd.current = title;
        SND_SYNCPROC* proc = snd.syncProc;
        void* user = snd.syncUser;
        std::thread([=] { proc(100, 7, 0, user); }).join();
    }
    mailboxServe();
    EXPECT_EQ(snd.take(), (Log{"run sees StreamTitle='A';", "run sees StreamTitle='B';",
                               "run sees StreamTitle='C';"}));
    // Outside a run the hold is gone: the library itself is asked again, and
    // it has no stream 7.
    TData none;
    reader.read(none, 0);
    EXPECT_EQ(snd.take(), Log{"run sees (null)"}) << "a change's text outlived its run";
    disableDispatch();
}
