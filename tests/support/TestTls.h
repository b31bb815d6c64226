// TLS for LocalHttpServer: a self-signed certificate for 127.0.0.1 made at run time (its PEM
// file for the client to trust) and connections that speak TLS when the client starts a TLS
// handshake, plain HTTP otherwise. Needs OpenSSL::SSL.
#pragma once

#include "support/HttpKit.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <string>

namespace kp::test {

class TlsConnection : public HttpConnection {
 public:
  TlsConnection(int fd, SSL_CTX* context) : HttpConnection(fd), ssl_(SSL_new(context)) {
    SSL_set_fd(ssl_, fd);
    ok_ = SSL_accept(ssl_) == 1;
  }
  ~TlsConnection() override {
    if (ok_) SSL_shutdown(ssl_);
    SSL_free(ssl_);
  }
  long Read(char* buffer, std::size_t size) override {
    return ok_ ? SSL_read(ssl_, buffer, static_cast<int>(size)) : -1;
  }
  bool Write(const std::string& data) override {
    return ok_ && SSL_write(ssl_, data.data(), static_cast<int>(data.size())) > 0;
  }
  bool IsTls() const override { return true; }

 private:
  SSL* ssl_;
  bool ok_ = false;
};

class TestCertificate {
 public:
  // `pemFileName`: where the certificate is written for the client to trust.
  explicit TestCertificate(const std::string& pemFileName) : pemFileName_(pemFileName) {
    key_ = EVP_EC_gen("P-256");
    cert_ = X509_new();
    X509_set_version(cert_, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert_), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert_), 24 * 3600);
    X509_set_pubkey(cert_, key_);
    X509_NAME* name = X509_get_subject_name(cert_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert_, name);
    AddExtension(NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(NID_subject_alt_name, "IP:127.0.0.1");
    X509_sign(cert_, key_, EVP_sha256());
    if (FILE* file = std::fopen(pemFileName.c_str(), "w")) {
      PEM_write_X509(file, cert_);
      std::fclose(file);
    }
    context_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(context_, cert_);
    SSL_CTX_use_PrivateKey(context_, key_);
  }
  ~TestCertificate() {
    SSL_CTX_free(context_);
    X509_free(cert_);
    EVP_PKEY_free(key_);
  }
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;

  const std::string& PemFileName() const { return pemFileName_; }

  // TLS when the first byte is a TLS handshake record, plain HTTP otherwise; the context must
  // outlive the server.
  HttpConnectionFactory Connections() const {
    SSL_CTX* context = context_;
    return [context](int fd) -> std::unique_ptr<HttpConnection> {
      unsigned char first = 0;
      if (::recv(fd, &first, 1, MSG_PEEK) == 1 && first == 0x16)
        return std::make_unique<TlsConnection>(fd, context);
      return std::make_unique<HttpConnection>(fd);
    };
  }

 private:
  void AddExtension(int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert_, cert_, nullptr, nullptr, 0);
    if (X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value)) {
      X509_add_ext(cert_, extension, -1);
      X509_EXTENSION_free(extension);
    }
  }

  std::string pemFileName_;
  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
  SSL_CTX* context_ = nullptr;
};

}  // namespace kp::test
