// Runs the code of a scope as an ordinary user (nobody) when the tests run as root: root may
// write any file, so a read-only file or directory is only read-only for another user. POSIX.
#ifndef TAVORIN_TESTS_SUPPORT_AS_OTHER_USER_H_
#define TAVORIN_TESTS_SUPPORT_AS_OTHER_USER_H_

#include <gtest/gtest.h>
#include <unistd.h>

namespace tavorin {

class AsOtherUser {
 public:
  AsOtherUser() : was_root_(::geteuid() == 0) {
    if (was_root_) {
      EXPECT_EQ(::seteuid(65534), 0);
    }
  }
  ~AsOtherUser() {
    if (was_root_) {
      EXPECT_EQ(::seteuid(0), 0);
    }
  }
  AsOtherUser(const AsOtherUser&) = delete;
  AsOtherUser& operator=(const AsOtherUser&) = delete;

 private:
  bool was_root_;
};

}  // namespace tavorin

#endif  // TAVORIN_TESTS_SUPPORT_AS_OTHER_USER_H_
