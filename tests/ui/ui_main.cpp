// One QApplication for every widget test of this program.
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window speaks the desktop's language: the tests' desktop is
    // Japanese, whatever the machine's (tests of English choose it).
    qputenv("LANGUAGE", "ja");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
