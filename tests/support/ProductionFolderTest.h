#pragma once
// A test on the shared window, in a temporary production folder that is the
// working folder while it runs, as the programs run; the old working folder
// comes back at the end. A fixture with its own SetUp calls this one's first
// and stops on a fatal failure; one with its own TearDown calls this one's last.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/SharedWindow.h"
#include "support/TempFolder.h"
#include "support/TestProduction.h"

class ProductionFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string failure;
        window = SharedWindow(failure);
        ASSERT_NE(window, nullptr) << failure;
        ASSERT_TRUE(TestProduction::WriteAndEnter(temp, previousFolder));
    }
    void TearDown() override {
        if (!previousFolder.empty()) {
            EXPECT_EQ(chdir(previousFolder.c_str()), 0);
        }
    }

    SdlWindow* window = nullptr;
    TempFolder temp;
    std::string previousFolder;
};
