/*
 * Checks that a Seam hands out the production object until another is installed, that Install
 * returns what it replaced, and that nested ScopedInstalls undo themselves innermost first.
 */
#include "base/Seam.h"

#include <QTest>

namespace {
class Greeter : public SeamServed<Greeter>
{
public:
    explicit Greeter(const char *name) : name(name) {}
    const char *name;

private:
    // Gives the base class access to the private static seam.
    friend class SeamServed<Greeter>;
    static Seam<Greeter> seam;
};

// Must stand before the seam's definition: statics in one file are constructed in order of
// definition.
Greeter production("production");
} // namespace

Seam<Greeter> Greeter::seam(production);

class TestSeam : public QObject
{
    Q_OBJECT
private slots:
    void installReturnsTheReplacedOne()
    {
        Greeter fake("fake");
        QCOMPARE(&Greeter::Current(), &production);
        QCOMPARE(Greeter::Install(&fake), &production);
        QCOMPARE(&Greeter::Current(), &fake);
        // nullptr brings production back.
        QCOMPARE(Greeter::Install(nullptr), &fake);
        QCOMPARE(&Greeter::Current(), &production);
    }
    void scopedInstallsNestAndPutBackInOrder()
    {
        Greeter outer("outer");
        Greeter inner("inner");
        {
            Greeter::ScopedInstall installOuter(&outer);
            {
                Greeter::ScopedInstall installInner(&inner);
                QCOMPARE(&Greeter::Current(), &inner);
            }
            QCOMPARE(&Greeter::Current(), &outer);
        }
        QCOMPARE(&Greeter::Current(), &production);
    }
};

QTEST_APPLESS_MAIN(TestSeam)
#include "tst_seam.moc"
