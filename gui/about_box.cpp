/*
 * Lays out labels, a check box and an OK button at fixed places on a picture, measured up from its
 * bottom edge. The constructor reads the stored flag before it decides whether to build anything,
 * and execute repeats the same test so that an unbuilt splash is never run. Toggling the check box
 * updates both the flag and the store at once.
 */
#include "gui/about_box.h"

#include <FXPNGImage.h>

#include "gui/fox_flags.h"
#include "gui/image_frame.h"

namespace {

constexpr const char* kBuild = "2.06.26.0680";
constexpr const char* kMakerLine = "Meshwright is made by the Meshwright developers.";
constexpr const char* kSupportLine = "Support and bug reports: support@meshwright.example";
constexpr const char* kWebLine = "https://www.meshwright.example/";

}  // namespace

FXDEFMAP(CAboutBox) CAboutBoxMap[] = {
    FXMAPFUNC(SEL_COMMAND, CAboutBox::ID_SHOWSPLASH, CAboutBox::onCmdShowSplash),
};

FXIMPLEMENT(CAboutBox, FXDialogBox, CAboutBoxMap, ARRAYNUMBER(CAboutBoxMap))

CAboutBox::CAboutBox(FXWindow* owner, const FXString& title, FXColor textColour, const ArtworkImage& picture,
                     FXSelector mode, FXRegistry* settings)
    : FXDialogBox(owner, FXString(), DECOR_BORDER, 0, 0, 0, 0, 10, 10, 10, 10, 4, 4), settings(settings), mode(mode) {
    // Without a store showSplash keeps its initial 0, so a splash builds nothing and an about box
    // starts with the check box cleared.
    if (settings != nullptr) {
        // A missing key is written as 1 first, so a first run shows the splash and does not fall
        // back to the 0 in the read below.
        if (!settings->existingEntry("Program", "ShowSplash")) settings->writeIntEntry("Program", "ShowSplash", 1);
        showSplash = settings->readIntEntry("Program", "ShowSplash", 0);
    }
    if (SplashSuppressed()) return;

    // The PNG is decoded during construction, so its size and pixels can be used right away.
    auto* image = new FXPNGImage(getApp(), picture.data, Opts(IMAGE_KEEP, IMAGE_SHMI, IMAGE_SHMP));
    const FXint imageWidth = image->getWidth();
    const FXint imageHeight = image->getHeight();
    auto* frame = new FXVerticalFrameImage(this, image, LAYOUT_EXPLICIT, 0, 0, imageWidth, imageHeight, 4, 4, 4, 4,
                                           4, 4);

    // Each label takes the picture's colour behind its left end, so it blends in.
    auto addLabel = [&](FXint y, const FXString& text) {
        // The width is an estimate of 8 pixels per character, not a measurement: 20 characters
        // give 160 pixels.
        const FXint width = 8 * text.length();
        auto* label = new FXLabel(frame, text, nullptr, Opts(LAYOUT_EXPLICIT, JUSTIFY_LEFT), 30, y, width, 16, 2, 2,
                                  2, 2);
        label->setTextColor(textColour);
        // This is the middle row of the 16-pixel label. In a picture 160 pixels high the first
        // label has y = -10 and row -2, so the check skips getPixel and the default colour stays.
        const FXint row = y + 8;
        if (row >= 0 && row < imageHeight && 30 < imageWidth) label->setBackColor(image->getPixel(30, row));
    };
    addLabel(imageHeight - 170, FXStringFormat("%s (SDK build %s)", title.text(), kBuild));
    addLabel(imageHeight - 150, FXStringFormat("Uses the FOX Toolkit version %d.%d.%d.", 1, 6, 24));
    addLabel(imageHeight - 134, kMakerLine);
    addLabel(imageHeight - 118, kSupportLine);
    addLabel(imageHeight - 102, kWebLine);

    auto* check = new FXCheckButton(frame, "&Show at startup", this, ID_SHOWSPLASH,
                                    Opts(CHECKBUTTON_NORMAL, LAYOUT_EXPLICIT), 270, imageHeight - 35, 120, 16, 0, 0, 0,
                                    0);
    // FALSE suppresses the notification, so setting the initial state does not write to the store.
    check->setCheck(showSplash != 0, FALSE);
    check->setBackColor(FXRGB(255, 255, 255));

    auto* ok = new FXButton(frame, "&OK", nullptr, this, FXDialogBox::ID_ACCEPT,
                            Opts(BUTTON_DEFAULT, FRAME_RAISED, FRAME_THICK, LAYOUT_EXPLICIT), 410, imageHeight - 40, 80,
                            24, 0, 0, 0, 0);
    ok->setBackColor(FXRGB(255, 255, 255));
    ok->setFocus();
}

// The flag is tested on each call, so a splash unticked while open will not run again, even though
// its widgets exist.
FXuint CAboutBox::execute(FXuint placement) {
    if (SplashSuppressed()) return 0;
    return FXDialogBox::execute(placement);
}

// The state is asked from the sender; `checked` stays 0 if the sender does not answer.
long CAboutBox::onCmdShowSplash(FXObject* sender, FXSelector, void*) {
    FXint checked = 0;
    sender->handle(this, FXSEL(SEL_COMMAND, FXWindow::ID_GETINTVALUE), &checked);
    showSplash = checked ? 1 : 0;
    if (settings != nullptr) settings->writeIntEntry("Program", "ShowSplash", showSplash);
    return 1;
}
