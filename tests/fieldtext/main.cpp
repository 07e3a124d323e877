#include <QApplication>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>

// --comma-locale=NAME puts the C library into NAME after Qt has taken its own locale from the
// environment, and refuses to run unless that locale really writes numbers with a comma.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const char* commaLocale = nullptr;
    constexpr const char* option = "--comma-locale=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], option, std::strlen(option)) == 0) {
            commaLocale = argv[i] + std::strlen(option);
        }
    }
    QApplication app(argc, argv);
    if (commaLocale != nullptr) {
        if (std::setlocale(LC_ALL, commaLocale) == nullptr) {
            std::fprintf(stderr, "locale %s is not installed (localedef -i it_IT -c -f UTF-8 %s)\n",
                         commaLocale, commaLocale);
            return 1;
        }
        if (std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
            std::fprintf(stderr, "locale %s does not use a decimal comma\n", commaLocale);
            return 1;
        }
    }
    return RUN_ALL_TESTS();
}
