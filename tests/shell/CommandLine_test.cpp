/*
 * Runs ParseCommandLine over lists of words and compares both results, the vsync flag and the text
 * written to the given stream. Known words print in the order given, repeats included, while other
 * spellings or letter case print nothing.
 */
#include "shell/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(CommandLine, EachWordPrintsItsLineInOrder) {
    struct Case {
        std::vector<std::string> words;
        bool vsync;
        std::string printed;
    } cases[] = {
        {{}, false, ""},
        {{"fullscreen"}, false, "MURLO:fullscreen\n"},
        {{"vsync"}, true, "MURLO:Vertical Synchronization ON\n"},
        {{"vsync", "vsync"}, true, "MURLO:Vertical Synchronization ON\nMURLO:Vertical Synchronization ON\n"},
        {{"fullscreen", "other", "vsync"}, true, "MURLO:fullscreen\nMURLO:Vertical Synchronization ON\n"},
        {{"VSYNC", "vsync2", "-vsync", "full screen", ""}, false, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"murlo"};
        args.insert(args.end(), c.words.begin(), c.words.end());
        std::vector<char*> argv;
        // These point into the strings, so args must not grow from here on. The closing null is
        // not counted in argc.
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);

        char* buffer = nullptr;
        size_t size = 0;
        std::FILE* out = open_memstream(&buffer, &size);
        ASSERT_NE(out, nullptr);
        CommandLine line = ParseCommandLine(static_cast<int>(args.size()), argv.data(), out);
        // Closing flushes the stream, and only then are buffer and size final.
        std::fclose(out);
        std::string printed(buffer, size);
        std::free(buffer);

        SCOPED_TRACE(testing::PrintToString(c.words));
        EXPECT_EQ(line.vsync, c.vsync);
        EXPECT_EQ(printed, c.printed);
    }
}

}  // namespace
