// The SDK's guide lists every rule of the contract ledger with what a plug-in must do, so that
// an author can read any breach's id there: a rule added to the ledger must be added to the guide.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/fake_shell.h"

namespace {

TEST(SdkGuide, ListsEveryContractRule) {
    std::ifstream in(MENU_SDK_GUIDE, std::ios::binary);
    ASSERT_TRUE(in) << MENU_SDK_GUIDE;
    std::ostringstream text;
    text << in.rdbuf();
    const std::string guide = text.str();
    ASSERT_FALSE(host::ContractRules().empty());
    for (const host::ContractRule& rule : host::ContractRules()) {
        EXPECT_NE(guide.find(std::string("\n| ") + rule.id + " | "), std::string::npos)
            << "the guide's table of rules has no row for " << rule.id;
    }
}

} // namespace
