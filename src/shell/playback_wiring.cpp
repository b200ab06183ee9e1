// The playback feature: the library's start, the stream, start and stop,
// and the two message boxes.
#include "shell/features.h"

#include "program_info.h"

// The about box's text: the program name and version, a blank line, then the description, with
// "\r\n" breaking the lines.
const std::string kAboutText = std::string(kProgramName) + " v " + kProgramVersion +
                               "\r\n\r\nПрограмма предназначена\r\n"
                               "для прослушивания радиостанции\r\nVelmora FM.";

namespace {

// Gives a message box an OK-only button, its caption and its icon. A null box is skipped, so a
// PlayerElements that leaves the box out is still set up.
void setUpBox(THIMessage* box, const std::string& text, const char* caption, uint8_t icon) {
    if (!box)
        return;
    box->text = text;
    box->caption = caption;
    box->buttons = THIMessage::OkButton;
    box->icon = icon;
    box->defaultButton = 0;
}

} // namespace

// Each block touches only the elements that e holds, as the SetUp contract asks, so a partial set
// of elements is fine here.
void setUpPlayback(const PlayerElements& e) {
    if (THISND_Init* init = e.AudioInit) {
        init->Device = -1;     // the library's default output
        init->Frequency = 128; // accepted and ignored: each stream plays at its own rate
        init->Flags = 0;
    }
    if (THISND_ChannelPlay* player = e.Player)
        player->KeepPosition = 1; // a stopped stream resumes
    if (THISND_StreamCreateURL* stream = e.Stream) {
        // The stream's own URL stays empty because the address reaches it from UrlMemory through
        // the UrlInput link made in wirePlayback.
        stream->Url = "";
        stream->Flags = 0;
        stream->Playlists = 1;
    }
    if (THIStrCat* errorText = e.ErrorText) {
        // The text2 field starts empty. The joined result, this prefix plus what OpenFailed sends,
        // goes through onResult to the error box.
        errorText->text1 = "Ошибка № ";
        errorText->text2 = "";
    }
    // The error box starts with no text of its own. It is shown from ErrorText's onResult.
    setUpBox(e.ErrorBox, "", "Ошибка", THIMessage::ErrorIcon);
    setUpBox(e.AboutBox, kAboutText, "Справка", THIMessage::InformationIcon);
    // PlayHub's two inputs are the start button and a station pick. OpenHub's single output opens
    // the stream.
    for (THIHub* hub : {e.OpenHub, e.PlayHub}) // two roads in, one out
        setUpHub(hub, 2, 1);
}

// Unlike setUpPlayback, this dereferences every element it names, so each one must be present.
void wirePlayback(const PlayerElements& e, LinkPlan& links) {
    // clang-format off
    links.add(2, *e.AudioInit, "Initialized", e.AudioInit->Initialized, door<&THIDoData::send>(e.LogLoadName, 0, "send"));
    // Opened and MetaChanged both enter StreamHub's input 0, so a new stream and each metadata
    // change take the same title path.
    links.add(8, *e.Stream, "Opened", e.Stream->Opened, door<&THIHub::in>(e.StreamHub, 0, "in"));
    links.add(9, *e.Stream, "MetaChanged", e.Stream->MetaChanged, door<&THIHub::in>(e.StreamHub, 0, "in"));
    links.add(10, *e.Stream, "OpenFailed", e.Stream->OpenFailed, door<&THIStrCat::join>(e.ErrorText, 0, "join"));
    links.add(11, *e.Stream, "UrlInput", e.Stream->UrlInput, door<&THIMemory::value>(e.UrlMemory, 0, "value"));
    links.add(12, *e.StartButton, "onClick", e.StartButton->onClick, door<&THIHub::in>(e.PlayHub, kPlayHubStartButton, "in"));
    // Stop goes straight to the stopper. Because KeepPosition is set, a later Play resumes the
    // stopped stream.
    links.add(13, *e.StopButton, "onClick", e.StopButton->onClick, door<&THISND_ChannelStop::Stop>(e.Stopper, 0, "Stop"));
    links.add(24, *e.ErrorText, "onResult", e.ErrorText->onResult, door<&THIMessage::show>(e.ErrorBox, 0, "show"));
    links.add(25, *e.HelpButton, "onClick", e.HelpButton->onClick, door<&THIMessage::show>(e.AboutBox, 0, "show"));
    links.add(39, *e.OpenHub, "out0", e.OpenHub->out[0], door<&THISND_StreamCreateURL::Open>(e.Stream, 0, "Open"));
    links.add(48, *e.PlayHub, "out0", e.PlayHub->out[0], door<&THISND_ChannelPlay::Play>(e.Player, 0, "Play"));
    // clang-format on
}
