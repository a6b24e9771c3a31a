/*
 * Builds a fresh window with scripted prompts and a temporary folder for a test, applies the
 * options before anything is listed, and takes the window down again.
 */
#include "window_fixture.h"

#include "list/batch_session.h"
#include "run/start_gate.h"
#include "window_parts.h"

#include <QLineEdit>
#include <QTest>

void WindowFixture::open(int options)
{
    // Lets open be called again: the old window goes before its temporary folder is replaced.
    close();
    dir = std::make_unique<QTemporaryDir>();
    window = new MainWindow;
    prompts = new ScriptedPrompts;
    window->set_prompts(std::unique_ptr<UserPrompts>(prompts));
    // Options are bits, so Shown | OneAtATime is 5 and passes both tests.
    if (options & OneAtATime)
        window->start_gate()->set_machine([] { return MachineResources{1, 0}; });
    if (options & OwnOutputFolder)
        part<QLineEdit>(window, "outputFolderEdit")->setText(dir->filePath(QStringLiteral("out")));
    if (options & Shown) {
        window->resize(900, 600);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            qWarning("the window was not exposed");
    }
}

void WindowFixture::close()
{
    // Deleting null does nothing, so the destructor may follow an explicit close. The folder stays
    // until the next open or the destructor.
    delete window;
    window = nullptr;
    prompts = nullptr;
}

bool WindowFixture::wait_until_ready(int timeoutMs) const
{
    BatchSession &session = *window->session();
    if (QTest::qWaitFor([&session] { return session.pending_probes() == 0 && session.engine().known(); }, timeoutMs))
        return true;
    qWarning("not ready: %d files not yet probed, engine %s", session.pending_probes(),
             session.engine().known() ? "known" : "not yet listed");
    return false;
}
