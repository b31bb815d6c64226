#include "printserver/http/HttpListener.h"

#include "printserver/http/HttpConnectionLimit.h"

namespace kp {

int THttpListener::Next(int waitMs, int wakeFd) {
  if (limit_ && !limit_->WaitForRoom(waitMs)) return -1;
  return listener_.Accept(waitMs, wakeFd);
}

}  // namespace kp
