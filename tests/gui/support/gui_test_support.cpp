/*
 * Drives a single FOX application by hand, since the tests never enter its main loop themselves.
 * App() builds it on first use, and PumpUntil and Pump then turn its event queue for a limited
 * time. Modal windows run their own loop inside a test's call, so ModalResponder hangs a repeating
 * timer on the application and answers from within that loop. ReadBack pumps before copying the
 * screen, and its image still has its pixels in memory for SavePng.
 */
#include "gui/interface_font.h"
#include "gui_test_support.h"

#include <FXPNGImage.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

// fontconfig keeps its configuration cache for the life of the process; that is not ours to
// free. (Read only by the leak checker of sanitizer builds.)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace guitest {
namespace {

class Poller : public FXObject {
    FXDECLARE(Poller)
public:
    enum { ID_POLL = 1 };
    // FXIMPLEMENT generates a factory that needs a default constructor.
    Poller() = default;
    Poller(FXApp* app, std::function<FXint(FXWindow*)> answer) : app(app), answer(std::move(answer)) {
        // FOX timeouts fire once, so onPoll adds the next one itself.
        app->addTimeout(this, ID_POLL, 20);
    }
    // A timeout left pending would be delivered to a destroyed object.
    ~Poller() override { app->removeTimeout(this, ID_POLL); }
    long onPoll(FXObject*, FXSelector, void*) {
        FXWindow* modal = app->getModalWindow();
        // A window left open by its answer stays in `handled`, so later ticks do not answer it
        // again.
        if (modal != nullptr && modal != handled && modal->shown()) {
            handled = modal;
            ++count;
            const FXint value = answer(modal);
            // The answer may have closed the window itself, so it is stopped only while it is
            // still the current modal one.
            if (value != ModalResponder::kLeaveOpen && app->getModalWindow() == modal) {
                app->stopModal(modal, value);
                handled = nullptr;  // the next dialog may reuse this one's address
            }
        } else if (modal == nullptr) {
            handled = nullptr;
        }
        app->addTimeout(this, ID_POLL, 20);
        return 1;
    }
    FXApp* app = nullptr;
    std::function<FXint(FXWindow*)> answer;
    // Compared by address only, never dereferenced, as the window may be gone by the next tick.
    FXWindow* handled = nullptr;
    int count = 0;
};

FXDEFMAP(Poller) PollerMap[] = {FXMAPFUNC(SEL_TIMEOUT, Poller::ID_POLL, Poller::onPoll)};
FXIMPLEMENT(Poller, FXObject, PollerMap, ARRAYNUMBER(PollerMap))

std::string MakeHome() {
    std::string home = (std::filesystem::temp_directory_path() / "mw_gui_home_XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the string must be writable. On failure the home
    // is an empty string.
    if (mkdtemp(home.data()) == nullptr) return {};
    return home;
}

}  // namespace

const std::string& Home() {
    static const std::string home = MakeHome();
    return home;
}

FXApp* App() {
    static FXApp* app = []() -> FXApp* {
        if (std::getenv("DISPLAY") == nullptr) return nullptr;
        setenv("HOME", Home().c_str(), 1);
        auto* created = new FXApp("Meshwright v2.05", "Tessaline");  // lives for the whole test program
        // Static, so the argument data outlives init() along with the application.
        static int argc = 1;
        static char name[] = "meshwright-test";
        static char* argv[] = {name, nullptr};
        created->init(argc, argv);
        UseInterfaceFont(created);
        created->create();
        return created;
    }();
    return app;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    FXApp* app = App();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        app->runWhileEvents();
        app->forceRefresh();  // a GUI update pass
        // With false this returns at once on an empty queue; blocking here would keep the deadline
        // from being checked.
        app->runOneEvent(false);
        app->repaint();  // exposed areas are painted when the queue is idle
        app->flush(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void Pump(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // Pump(300) ends when its 300 ms are over; the 1300 ms limit is only a backstop.
    PumpUntil([&] { return std::chrono::steady_clock::now() >= end; }, milliseconds + 1000);
}

ModalResponder::ModalResponder(std::function<FXint(FXWindow*)> answer)
    : poller(new Poller(App(), std::move(answer))) {}

ModalResponder::~ModalResponder() { delete poller; }

int ModalResponder::answered() const { return static_cast<Poller*>(poller)->count; }

std::vector<std::string> LabelTexts(FXWindow* window) {
    std::vector<std::string> texts;
    for (FXWindow* child = window->getFirst(); child != nullptr; child = child->getNext()) {
        // Classes derived from FXLabel match too, so button captions are listed as well.
        if (child->isMemberOf(FXMETACLASS(FXLabel))) texts.push_back(static_cast<FXLabel*>(child)->getText().text());
        for (std::string& text : LabelTexts(child)) texts.push_back(std::move(text));
    }
    return texts;
}

FXImage* ReadBack(FXWindow* window) {
    // Other test programs may share the display: come to the top and settle first.
    window->getShell()->raise();
    Pump(50);
    auto* image = new FXImage(window->getApp(), nullptr, IMAGE_KEEP, window->getWidth(), window->getHeight());
    image->create();
    {
        // The block ends the drawing context before restore() reads the image.
        FXDCWindow dc(image);
        // Copied from the screen, so child windows come along.
        FXint x = 0;
        FXint y = 0;
        FXWindow* root = window->getApp()->getRootWindow();
        window->translateCoordinatesTo(x, y, root, 0, 0);
        // Otherwise the parts of the root covered by other windows, this one included, would not
        // be copied.
        dc.clipChildren(FALSE);
        dc.drawArea(root, x, y, window->getWidth(), window->getHeight(), 0, 0);
    }
    // Fetches the pixels from the X server into client memory, where getPixel and getData find
    // them.
    image->restore();
    return image;
}

bool SavePng(FXImage* image, const std::string& path) {
    FXFileStream stream;
    if (!stream.open(path.c_str(), FXStreamSave)) return false;
    const bool ok = fxsavePNG(stream, image->getData(), image->getWidth(), image->getHeight());
    stream.close();
    return ok;
}

}  // namespace guitest
