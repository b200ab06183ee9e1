// The playback feature: the library's start, the stream, start and stop,
// and the two message boxes.
#include "shell/features.h"

#include "program_info.h"

const std::string kAboutText = std::string(kProgramName) + " v " + kProgramVersion +
                               "\r\n\r\nПрограмма предназначена\r\n"
                               "для прослушивания радиостанции\r\nVelmora FM.";

namespace playback {

void setUpInit(THISND_Init& init) {
    init.Device = -1;     // the library's default output
    init.Frequency = 128; // accepted and ignored: each stream plays at its own rate
    init.Flags = 0;
}

void setUpPlayer(THISND_ChannelPlay& player) {
    player.KeepPosition = 1; // a stopped stream resumes
}

void setUpStream(THISND_StreamCreateURL& stream) {
    stream.Url = "";
    stream.Flags = 0;
    stream.Playlists = 1;
}

void setUpErrorText(THIStrCat& errorText) {
    errorText.text1 = "Ошибка № ";
    errorText.text2 = "";
}

void setUpErrorBox(THIMessage& errorBox) {
    errorBox.text = "";
    errorBox.caption = "Ошибка";
    errorBox.buttons = THIMessage::OkButton;
    errorBox.icon = THIMessage::ErrorIcon;
    errorBox.defaultButton = 0;
}

void setUpAboutBox(THIMessage& aboutBox) {
    aboutBox.text = kAboutText;
    aboutBox.caption = "Справка";
    aboutBox.buttons = THIMessage::OkButton;
    aboutBox.icon = THIMessage::InformationIcon;
    aboutBox.defaultButton = 0;
}

void setUpOpenHub(THIHub& openHub) {
    ::setUpHub(openHub, 2, 1);
}

void setUpPlayHub(THIHub& playHub) {
    ::setUpHub(playHub, 2, 1);
}

void wire(const Parts& p, LinkPlan& links) {
    // clang-format off
    links.add(2, p.init, "Initialized", p.init.Initialized, door<&THIDoData::send>(&p.logLoadName, 0, "send"));
    links.add(8, p.stream, "Opened", p.stream.Opened, door<&THIHub::in>(&p.streamHub, 0, "in"));
    links.add(9, p.stream, "MetaChanged", p.stream.MetaChanged, door<&THIHub::in>(&p.streamHub, 0, "in"));
    links.add(10, p.stream, "OpenFailed", p.stream.OpenFailed, door<&THIStrCat::join>(&p.errorText, 0, "join"));
    links.add(11, p.stream, "UrlInput", p.stream.UrlInput, door<&THIMemory::value>(&p.urlMemory, 0, "value"));
    links.add(12, p.startButton, "onClick", p.startButton.onClick, door<&THIHub::in>(&p.playHub, kPlayHubStartButton, "in"));
    links.add(13, p.stopButton, "onClick", p.stopButton.onClick, door<&THISND_ChannelStop::Stop>(&p.stopper, 0, "Stop"));
    links.add(24, p.errorText, "onResult", p.errorText.onResult, door<&THIMessage::show>(&p.errorBox, 0, "show"));
    links.add(25, p.helpButton, "onClick", p.helpButton.onClick, door<&THIMessage::show>(&p.aboutBox, 0, "show"));
    links.add(39, p.openHub, "out0", p.openHub.out[0], door<&THISND_StreamCreateURL::Open>(&p.stream, 0, "Open"));
    links.add(48, p.playHub, "out0", p.playHub.out[0], door<&THISND_ChannelPlay::Play>(&p.player, 0, "Play"));
    // clang-format on
}

} // namespace playback
