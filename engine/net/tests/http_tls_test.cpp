// TLS peers are verified: a self-signed server is refused unless its certificate is trusted.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/net/Http.h"
#include "engine/net/tests/TestServer.h"

namespace {

// Deleter for unique_ptr: an OpenSSL object has to go back through its own free function, so each
// of the three types below gets its own.
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct ExtFree {
    void operator()(X509_EXTENSION* e) const { X509_EXTENSION_free(e); }
};

// A self-signed certificate for 127.0.0.1, valid for an hour.
struct SelfSigned {
    std::unique_ptr<EVP_PKEY, KeyFree> key{EVP_EC_gen("P-256")};
    std::unique_ptr<X509, X509Free> cert{X509_new()};

    // Everything the certificate holds is filled in before X509_sign, because the signature covers
    // it all. A field changed after that call would make verification fail.
    SelfSigned() {
        X509* x = cert.get();
        // The encoded version counts from zero, so 2 means X.509 v3, the version that allows
        // extensions.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        // Offsets are seconds from now. The start lies a minute back, so the certificate is
        // already valid at the first handshake.
        X509_gmtime_adj(X509_getm_notBefore(x), -60);
        X509_gmtime_adj(X509_getm_notAfter(x), 3600);
        X509_set_pubkey(x, key.get());
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(x, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        // The address goes into the subject alternative name, where a client connecting by IP
        // looks for it. CA:TRUE marks the certificate as an authority, the role it plays when it
        // is loaded as the CA bundle.
        for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                  std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            std::unique_ptr<X509_EXTENSION, ExtFree> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
            // X509_add_ext stores a copy, so ext still owns its object and frees it at the end of
            // the pass. Position -1 appends.
            X509_add_ext(x, ext.get(), -1);
        }
        X509_sign(x, key.get(), EVP_sha256());
    }

    // The file is closed on return, so the PEM is fully written before a test passes the path on.
    // A failed open ends only this function, not the calling test.
    void WritePem(const std::string& path) const {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "w"), &std::fclose);
        ASSERT_TRUE(f);
        PEM_write_X509(f.get(), cert.get());
    }
};

class HttpTlsTest : public ::testing::Test {
protected:
    // The server gets raw pointers, so identity must stay declared before server: it is then built
    // first and destroyed last.
    HttpTlsTest() : server(identity.cert.get(), identity.key.get()) {
        server->Get("/secure", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("secret", "text/plain");
        });
    }
    ~HttpTlsTest() override {
        // The error_code overload does not throw, which matters for tests that never wrote the
        // file.
        std::error_code ec;
        std::filesystem::remove(caPath, ec);
    }

    eng::HttpResponse Fetch(eng::HttpOptions o) {
        o.timeoutSeconds = 5;
        eng::Http http(o);
        auto request = http.Get(server.Url("/secure", "https"));
        // The response is read only after the wait, and is returned by value because http and
        // request end with this call.
        EXPECT_TRUE(http.WaitAll(10));
        return request->response();
    }

    SelfSigned identity;
    testpeer::BasicServer<httplib::SSLServer> server;
    std::string caPath =
        (std::filesystem::temp_directory_path() / ("strap-net-ca-" + std::to_string(::getpid()) + ".pem"))
            .string();
};

TEST_F(HttpTlsTest, UntrustedCertificateIsRefused) {
    eng::HttpResponse r = Fetch({});
    EXPECT_FALSE(r.transportOk);
    EXPECT_TRUE(r.body.empty());
    // Checking the text keeps an unrelated failure, such as a refused connection, from passing as
    // a refused certificate.
    EXPECT_NE(r.error.find("certificate"), std::string::npos) << r.error;
}

TEST_F(HttpTlsTest, TrustedCertificateIsAccepted) {
    identity.WritePem(caPath);
    eng::HttpOptions o;
    o.caBundlePath = caPath;
    eng::HttpResponse r = Fetch(o);
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.body, "secret");
}

// A redirect from https to http would hand the reply to anyone on the path.
TEST_F(HttpTlsTest, RedirectsNeverLeaveTls) {
    // Atomic because the handler runs on a server thread while the test thread reads the count.
    std::atomic<int> plainHits{0};
    testpeer::Server plain;
    plain->Get("/secure", [&](const httplib::Request&, httplib::Response& res) {
        ++plainHits;
        res.set_content("forged", "text/plain");
    });
    server->Get("/down", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(plain.Url("/secure"));
    });
    // The control case: this redirect stays on https and must work, so a client that refused every
    // redirect would fail here.
    server->Get("/stay",
                [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/secure"); });
    identity.WritePem(caPath);
    eng::HttpOptions o;
    o.caBundlePath = caPath;
    o.timeoutSeconds = 5;
    eng::Http http(o);
    auto down = http.Get(server.Url("/down", "https"));
    auto stay = http.Get(server.Url("/stay", "https"));
    ASSERT_TRUE(http.WaitAll(10));
    EXPECT_FALSE(down->response().ok());
    EXPECT_TRUE(down->response().body.empty());
    // An empty body alone could mean the reply was thrown away; zero hits shows that the plain
    // request was never sent.
    EXPECT_EQ(plainHits, 0);
    EXPECT_TRUE(stay->response().ok()) << stay->response().error;
    EXPECT_EQ(stay->response().body, "secret");
}

}  // namespace
