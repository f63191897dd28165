#include <gtest/gtest.h>

#include <string>

#include "data/ManageableData.h"
#include "log/SecretMask.h"
#include "messages/RpcAdapter.h"
#include "messages/ServiceXmlAdapter.h"

namespace vireo::test {
namespace {

constexpr const char* kSecret = "hidden; <of> \"it\" &=,:)\n|end";

std::string maskedOf(const std::string& text) {
    std::string masked;
    return SecretMask::apply(text, masked) ? masked : text;
}

TEST(SecretMask, HidesWhatStandsBehindTheNameOfASecret) {
    const struct {
        std::string text;
        std::string masked;
    } rows[] = {
        {"VireoClientMgmt::performFactoryReset: pwd = S",
         "VireoClientMgmt::performFactoryReset: pwd = ***"},
        {"VireoClientMgmt::performFactoryReset: pwd = ",
         "VireoClientMgmt::performFactoryReset: pwd = "},
        {"Invalid factory reset password! input=S", "Invalid factory reset password! input=***"},
        {"started SNMP trap session. IP = 1.2.3.4, Port = 162, Pwd = S",
         "started SNMP trap session. IP = 1.2.3.4, Port = 162, Pwd = ***"},
        {"getData( std::string vcmsTag sip-password, std::string& value S )",
         "getData( std::string vcmsTag sip-password, ***"},
        {"getData failed... snmp-trap-pwd,S", "getData failed... snmp-trap-pwd,***"},
        {"changedTag = diagnostic-trap-pwd, newValue = S", "changedTag = diagnostic-trap-pwd, ***"},
        {"PassWord:S", "PassWord:***"},
        {"bt-pin=S", "bt-pin=***"},
        {"<document name=\"account\"><user>anna</user><user-pwd>S</user-pwd><port>1</port>",
         "<document name=\"account\"><user>anna</user><user-pwd>***</user-pwd><port>1</port>"},
        {"<document name=\"my-pwd\"><pwd>S<document>S</document></pwd></document>, 1",
         "<document name=\"my-pwd\">***</document>, 1"},
        {"<session pwd=\"S\" port=\"1\"/>", "<session pwd=\"***\" port=\"1\"/>"},
        {"14;findSchemaName0;1;6;nodeId1;0;10;8;password S",
         "14;findSchemaName0;1;6;nodeId1;0;10;8;password***"},
        {"from https://anna:S@host:8443/x", "from https://anna:***@host:8443/x"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(maskedOf(row.text), row.masked);
        std::string whole = row.text;
        if (row.text.ends_with('S')) {
            whole.replace(whole.size() - 1, 1, kSecret);
            EXPECT_EQ(maskedOf(whole), row.masked);
        }
    }
}

TEST(SecretMask, LeavesOtherLinesAsTheyAre) {
    for (const char* text :
         {"VireoClientMgmt::performFactoryReset: password verified",
          "user name or password refused", "getData: RootId = \"sip-password\"", "ftp://host/a:b@c",
          "https://anna@host/", "call from sip:anna@host to sips:4711@10.0.0.1:5061",
          "Call-ID:a84b4c76@pc33.example.org", "alarm at 12:30@kitchen", "spinning = 1, pinned = 2",
          "<rootId>sip-password</rootId><rootId>language</rootId>",
          "<document name=\"language\" schema=\"text\">de</document>",
          "<refusal rootId=\"sip-password\" path=\"//*\" reason=\"no\"/><x>y</x>", ""}) {
        EXPECT_EQ(maskedOf(text), text);
    }
}

TEST(SecretMask, HidesParametersAndItemsOfMessagesInBothProtocolsAndNothingElse) {
    ManageableData record;
    record.populate("language", "language", "de <1>");
    record.populate("sip-password", "sip-password", "hidden <2> & \"3\"");
    record.populate("ringer-volume", "ringer-volume", "9");
    Method request("setDataAndMore", Method::eRequest);
    request.addStringParameter("server", Parameter::eIn, "example.org");
    request.addStringParameter("password", Parameter::eIn, kSecret);
    request.addStringParameter("manageableData", Parameter::eInOut, record.serialize());
    request.addXMLParameter("secret", Parameter::eIn, "<a>hidden</a>");
    request.addIntParameter("pin", Parameter::eIn, 4711);
    request.addStringParameter("last", Parameter::eIn, "seen");
    std::string rpc;
    RpcAdapter::encodeText(request, rpc);
    std::string xml;
    ASSERT_TRUE(ServiceXmlAdapter::encodeText(request, xml));
    for (const std::string& text : {rpc, xml, "SetData data = \"" + record.serialize() + "\"\n"}) {
        const std::string masked = maskedOf("handleMessage:msg = " + text);
        SCOPED_TRACE(masked);
        EXPECT_EQ(masked.find("hidden"), std::string::npos);
        EXPECT_EQ(masked.find("4711"), std::string::npos);
        EXPECT_NE(masked.find("***"), std::string::npos);
        EXPECT_NE(masked.find("ringer-volume"), std::string::npos);
        EXPECT_TRUE(masked.find(">9<") != std::string::npos ||
                    masked.find("&gt;9&lt;") != std::string::npos);
        if (text.find("seen") != std::string::npos) {
            EXPECT_NE(masked.find("seen"), std::string::npos);
        }
    }
}

TEST(SecretMask, HidesTheRestOfALineThatWasCut) {
    Method request("performFactoryReset", Method::eRequest);
    request.addStringParameter("password", Parameter::eIn, kSecret);
    ManageableData record;
    record.populate("sip-password", "sip-password", kSecret);
    std::string rpc;
    std::string xml;
    RpcAdapter::encodeText(request, rpc);
    ASSERT_TRUE(ServiceXmlAdapter::encodeText(request, xml));
    for (const std::string& text : {rpc, xml, record.serialize()}) {
        const std::size_t secret = text.find("hidden");
        for (std::size_t end = secret + 1; end <= text.size(); ++end) {
            EXPECT_EQ(maskedOf(text.substr(0, end)).find("hid"), std::string::npos) << end;
            EXPECT_NE(maskedOf(text.substr(0, end)).find("***"), std::string::npos) << end;
        }
    }
}

TEST(SecretMask, AColumnValueBelongsToTheLineBefore) {
    const std::string value = "VCMS getDasData (item val = x)";
    EXPECT_EQ(maskedOf(value), value);
    maskedOf("VCMS getDasData (schema=SipSettings, item=Password, indexName=, indxValue=)");
    maskedOf("some other line");
    EXPECT_EQ(maskedOf(value), "VCMS getDasData (item val = ***)");
    maskedOf("VCMS getDasData (schema=SipSettings, item=Server, indexName=, indxValue=)");
    EXPECT_EQ(maskedOf(value), value);
}

// Work that grew with the square of the length would run into the time limit of the test.
TEST(SecretMask, GetsThroughLongHostileLines) {
    constexpr std::size_t kLength = 4U << 20U;
    for (const char* part : {"<pwd>", "pwd ", "8;password", "://a:", "<pwd x=\"", "</pwd", "1;;pwd",
                             "<pwd ", "&lt;pwd "}) {
        for (const char* end : {"", "/>", "/&gt;", ">"}) {
            std::string text = "<pwd>hidden</pwd>";
            while (text.size() < kLength) {
                text += part;
            }
            text += end;
            std::string masked = text;
            SecretMask::apply(text, masked);
            EXPECT_EQ(std::string::npos, masked.find("hidden")) << part << end;
        }
    }
}

}  // namespace
}  // namespace vireo::test
