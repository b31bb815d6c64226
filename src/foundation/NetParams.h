// Network settings of the program's web requests.
#pragma once

#include <QString>

namespace kp {

class TNetParams {
 public:
  QString UserAgent = QStringLiteral(
      "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/605.1.15 (KHTML, like Gecko) "
      "Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0 Safari/605.1.15");
  // The maker's web service (language files, support upload) and web site (internet check):
  // https base addresses without a trailing '/'. No host is built in: empty until configured.
  QString WebServiceAddress;
  QString SiteAddress;
  // The update service (base address), the key of its query value, and the public key (Base64
  // of an Ed25519 key) that every downloaded update must be signed with; no update is
  // installed while it is empty.
  QString UpdateServiceAddress;
  QString UpdateQueryKey;
  QString UpdatePublicKey;
  // The key (six decimal digits) that the usage statistics are enciphered with, shared with the
  // statistics endpoint of the site; nothing is sent while it is empty.
  QString StatisticsKey;
};

}  // namespace kp
