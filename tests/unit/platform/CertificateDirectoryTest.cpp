#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "services/CertificateDirectory.h"
#include "support/TemporaryDirectory.h"
#include "support/TestPorts.h"

namespace vireo::test {
namespace {

const std::string kAuthority = "-----BEGIN CERTIFICATE-----\nauthority\n";
const std::string kOwn = "-----BEGIN CERTIFICATE-----\nown\n";
const std::string kKey = "-----BEGIN PRIVATE KEY-----\nkey\n";

class CertificateDirectoryTest : public ::testing::Test {
protected:
    void write(const std::string& name, const std::string& content, mode_t mode = 0600) const {
        const std::string path = m_directory.file("certificates/" + name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << content;
        ::chmod(path.c_str(), mode);
    }
    void remove(const std::string& name) const {
        std::filesystem::remove_all(m_directory.file("certificates/" + name));
    }
    /// What is known, as text; "none" when nothing can be had.
    std::string found() {
        m_log.forgetLines();
        SecurityDetails details;
        details.certificates.push_back({SecurityCertificate::eClientKey, "of before"});
        if (!m_certificates.getSecurityDetails(details)) {
            EXPECT_EQ(details.certificates.size(), 1U) << "changed on failure";
            return "none";
        }
        std::string text = std::string("peer:") + (details.policy.verifiesPeer ? "yes" : "no") +
                           " host:" + (details.policy.verifiesHost ? "yes" : "no");
        static constexpr const char* kKinds[] = {" authority:", " own:", " key:"};
        for (const SecurityCertificate& each : details.certificates) {
            text += kKinds[each.kind] + each.pem.substr(each.pem.find('\n') + 1);
            text.pop_back();
        }
        return text;
    }
    std::string errors() const {
        std::string all;
        for (const std::string& line : m_log.lines(kLogError)) {
            all += line + '\n';
        }
        return all;
    }

    TemporaryDirectory m_directory;
    TestPorts m_log{kLogInfo};
    CertificateDirectory m_certificates{m_directory.path() / "certificates"};
};

TEST_F(CertificateDirectoryTest, WithoutTheDirectoryThereIsNothing) {
    EXPECT_EQ(found(), "none");
    EXPECT_EQ(errors(),
              "there is no directory of certificates " + m_directory.file("certificates") + '\n');
    write("policy.conf", "");
    EXPECT_EQ(found(), "peer:yes host:yes") << "no restart is needed";
    EXPECT_EQ(m_log.count(kLogWarning, "no server can be verified"), 1);
    EXPECT_EQ(errors(), "");
}

TEST_F(CertificateDirectoryTest, AllAuthoritiesAndThePhonesOwnCertificateAreFound) {
    write("authorities/b.pem", "-----BEGIN CERTIFICATE-----\nb\n", 0644);
    write("authorities/a.pem", "-----BEGIN CERTIFICATE-----\na\n");
    write("authorities/a.pem~", kAuthority);
    write("authorities/.hidden.pem", kAuthority);
    write("client.pem", kOwn, 0644);
    write("client-key.pem", kKey);
    EXPECT_EQ(found(), "peer:yes host:yes authority:a authority:b own:own key:key");
    EXPECT_EQ(errors(), "");
}

TEST_F(CertificateDirectoryTest, WhatIsWrongWithAFileIsSaidAndTheFileLeftOut) {
    const auto keepsOut = [this](const std::string& name, const std::string& reason) {
        const std::string text = found();
        EXPECT_NE(errors().find(reason), std::string::npos) << errors();
        EXPECT_NE(errors().find("certificates/" + name), std::string::npos) << errors();
        return text;
    };
    write("authorities/good.pem", kAuthority);
    write("authorities/empty.pem", "");
    EXPECT_EQ(keepsOut("authorities/empty.pem", "holds no certificate"),
              "peer:yes host:yes authority:authority");
    remove("authorities/empty.pem");
    write("authorities/large.pem",
          kAuthority + std::string(CertificateDirectory::kLargestFile, 'x'));
    EXPECT_EQ(keepsOut("authorities/large.pem", "larger than 1048576 bytes"),
              "peer:yes host:yes authority:authority");
    remove("authorities/large.pem");
    std::filesystem::create_directory(m_directory.file("certificates/authorities/d.pem"));
    EXPECT_EQ(keepsOut("authorities/d.pem", "it is no regular file"),
              "peer:yes host:yes authority:authority");
}

TEST_F(CertificateDirectoryTest, AnOwnCertificateNeedsAKeyThatNobodyElseReads) {
    const struct {
        const char* what;
        std::string key;
        mode_t mode;
        const char* error;  ///< empty: it is used
    } rows[] = {
        {"private", kKey, 0600, ""},
        {"only readable", kKey, 0400, ""},
        {"for the group", kKey, 0640, "others than its owner may use it"},
        {"for everybody", kKey, 0604, "others than its owner may use it"},
        {"writable by the group", kKey, 0620, "others than its owner may use it"},
        {"a certificate", kOwn, 0600, "holds no private key"},
    };
    write("client.pem", kOwn);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        write("client-key.pem", row.key, row.mode);
        const bool isUsed = std::string(row.error).empty();
        EXPECT_EQ(found(), isUsed ? "peer:yes host:yes own:own key:key" : "peer:yes host:yes");
        EXPECT_EQ(errors().empty(), isUsed) << errors();
        EXPECT_NE(errors().find(row.error), std::string::npos) << errors();
    }
    remove("client-key.pem");
    EXPECT_EQ(found(), "peer:yes host:yes");
    EXPECT_NE(errors().find("client-key.pem: No such file"), std::string::npos) << errors();
    write("client-key.pem", kKey);
    remove("client.pem");
    EXPECT_EQ(found(), "peer:yes host:yes");
    EXPECT_NE(errors().find("client.pem: No such file"), std::string::npos) << errors();
}

TEST_F(CertificateDirectoryTest, APolicyIsReadWholeOrIsTheStrictOne) {
    const struct {
        const char* text;
        const char* policy;
        const char* error;
    } rows[] = {
        {"", "peer:yes host:yes", ""},
        {"verify-peer = no", "peer:no host:yes", ""},
        {"# in the laboratory\nverify-host=no # only there\n", "peer:yes host:no", ""},
        {"verify-peer = \"no\"\nverify-host = no", "peer:no host:no", ""},
        {"verify-peer = yes\nverify-host = yes", "peer:yes host:yes", ""},
        {"verify-peer = no\nverify-hosts = no", "peer:yes host:yes",
         "policy.conf, line 2: unknown key \"verify-hosts\""},
        {"verify-peer = no\nverify-host = No", "peer:yes host:yes",
         "line 2: verify-host: \"No\" is neither yes nor no"},
        {"verify-peer = no\nverify-host", "peer:yes host:yes", "is no setting"},
        {"verify-peer = no\nverify-peer = no", "peer:yes host:yes", "the key is there twice"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        write("policy.conf", row.text);
        EXPECT_EQ(found(), row.policy);
        EXPECT_EQ(errors().empty(), std::string(row.error).empty()) << errors();
        EXPECT_NE(errors().find(row.error), std::string::npos) << errors();
    }
    remove("policy.conf");
    std::filesystem::create_directory(m_directory.file("certificates/policy.conf"));
    EXPECT_EQ(found(), "peer:yes host:yes");
    EXPECT_NE(errors().find("it is no regular file"), std::string::npos) << errors();
}

}  // namespace
}  // namespace vireo::test
