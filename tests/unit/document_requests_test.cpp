#include <gtest/gtest.h>

#include <cstdint>

#include "desktop/document_requests.h"

namespace tavelin::host_protocol {
namespace {

// A reloaded page numbers its requests from the start again: the old document's answer to its
// request 1 must not answer the new document's request 1.
TEST(DocumentRequests, AnAnswerReachesOnlyTheDocumentThatAsked) {
  DocumentRequests requests;
  const std::uint64_t old_one = requests.next_number();
  requests.sent(1);
  requests.new_document();
  const std::uint64_t new_one = requests.next_number();
  requests.sent(1);
  ASSERT_NE(old_one, new_one);

  EXPECT_EQ(requests.answered(old_one), std::nullopt);
  EXPECT_EQ(requests.answered(new_one), Json(1));
  EXPECT_EQ(requests.answered(new_one), std::nullopt) << "a second answer to one request";
  EXPECT_EQ(requests.answered(Json(std::to_string(new_one))), std::nullopt) << "a number written as text";
}

}  // namespace
}  // namespace tavelin::host_protocol
