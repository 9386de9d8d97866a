// The compiled-in pages: every file of the front end's build is carried and served byte for
// byte, requests find their asset the way a page asks for it, and nothing else is ever served.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <brotli/encode.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "helpers/files.h"
#include "assets/assets.h"
#include "assets/brotli_decode.h"
#include "assets/content_type.h"
#include "assets/request_path.h"

namespace tavelin::testing {
namespace {

namespace fs = std::filesystem;

// UI_DIST_DIR is the build-defined folder holding the front end's build output, the reference
// every asset check reads from.
const fs::path kDist = UI_DIST_DIR;
// The key contains spaces, so the requests for it below exercise %20 decoding.
constexpr const char* kNozzleKey = "/resources/Inkjet Printer Nozzle Test Page.pdf";

// Builds the expected keys from the dist folder: each regular file becomes "/" plus its path
// relative to the folder with forward slashes, e.g. dist/assets/a.js becomes "/assets/a.js". The
// keys are sorted to line up with asset_keys.
std::vector<std::string> dist_keys() {
  std::vector<std::string> keys;
  for (const auto& entry : fs::recursive_directory_iterator(kDist)) {
    if (entry.is_regular_file()) {
      keys.push_back("/" + entry.path().lexically_relative(kDist).generic_string());
    }
  }
  std::ranges::sort(keys);
  return keys;
}

TEST(Assets, CarryEveryFileOfTheFrontEndBuildByteForByte) {
  const auto expected = dist_keys();
  const auto carried = asset_keys();
  // Equality as lists of strings means no file of the build is missing and none extra is carried.
  ASSERT_EQ(std::vector<std::string>(carried.begin(), carried.end()), expected);
  for (const auto& key : expected) {
    const auto bytes = asset_get(key);
    ASSERT_TRUE(bytes.has_value()) << key;
    // substr(1) drops the leading slash, so the key joins under kDist instead of replacing it as
    // an absolute path.
    EXPECT_EQ(*bytes, read_text_file(kDist / key.substr(1))) << key;
  }
  // What the pages and the preview rely on by name.
  for (const char* key : {"/index.html", "/settings.html", "/icon.png", kNozzleKey}) {
    EXPECT_NE(std::ranges::find(expected, key), expected.end()) << key;
  }
}

// asset_get does no normalising: it adds no leading slash, folds no case and drops no trailing
// slash, and both an empty key and a bare "/" find nothing. Those cases are serve_asset's to
// resolve.
TEST(Assets, OnlyExactKeysAreFound) {
  EXPECT_TRUE(asset_get("/index.html").has_value());
  for (const char* key : {"index.html", "/index.htm", "/Index.html", "/index.html/", "", "/"}) {
    EXPECT_FALSE(asset_get(key).has_value()) << key;
  }
}

// Returns standard base64 of the SHA-256 digest. The buffer holds 4*ceil(n/3) characters plus the
// NUL that EVP_EncodeBlock writes; for a 32-byte digest that is 44+1 = 45, and the string is then
// cut to the 44 characters written.
std::string sha256_base64(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string text(4 * ((length + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), digest,
                                      static_cast<int>(length));
  text.resize(static_cast<std::size_t>(written));
  return text;
}

TEST(Assets, ScriptHashesAreTheSha256OfEachServedScriptInKeyOrder) {
  std::vector<std::string> scripts;
  // The expected order is the order of the .js keys within asset_keys.
  for (const auto key : asset_keys()) {
    if (key.ends_with(".js")) scripts.emplace_back(key);
  }
  const auto hashes = asset_script_hashes();
  ASSERT_EQ(hashes.size(), scripts.size());
  // Without at least one script the loop below would pass having checked nothing.
  ASSERT_FALSE(scripts.empty());
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    const auto served = serve_asset(scripts[i]);
    // The hash is of the bytes actually served, wrapped as 'sha256-…'.
    EXPECT_EQ(hashes[i], "'sha256-" + sha256_base64(served.bytes) + "'") << scripts[i];
    // 53 = 8 characters for "'sha256-" + 44 base64 characters + 1 closing quote.
    EXPECT_EQ(hashes[i].size(), 53u) << scripts[i];
  }
}

// One lookup case: the raw URL path as a page would request it, and the key that must answer it.
struct Request {
  const char* url_path;
  const char* key;  // the asset that must answer
};

// Makes gtest name each parameterised case by its URL path.
void PrintTo(const Request& r, std::ostream* out) { *out << '"' << r.url_path << '"'; }

class ServeAsset : public ::testing::TestWithParam<Request> {};

// The content type is derived from the expected key, not from the URL as requested.
TEST_P(ServeAsset, AnswersWithTheExpectedAsset) {
  const auto& r = GetParam();
  const auto served = serve_asset(r.url_path);
  EXPECT_EQ(served.key, r.key);
  EXPECT_EQ(served.bytes, read_text_file(kDist / std::string(r.key).substr(1)));
  EXPECT_EQ(served.content_type, content_type_for(r.key));
}

// The cases cover an empty path and the root, a missing leading slash, an extensionless page with
// and without a trailing slash, percent-encoded letters and spaces, raw spaces and doubled
// slashes.
INSTANTIATE_TEST_SUITE_P(
    Lookup, ServeAsset,
    ::testing::Values(
        Request{"", "/index.html"}, Request{"/", "/index.html"},
        Request{"/index.html", "/index.html"}, Request{"index.html", "/index.html"},
        Request{"/settings", "/settings.html"}, Request{"settings", "/settings.html"},
        Request{"/settings/", "/settings.html"}, Request{"/settings.html", "/settings.html"},
        Request{"/icon.png", "/icon.png"}, Request{"/%69con.png", "/icon.png"},
        Request{"/resources/Inkjet%20Printer%20Nozzle%20Test%20Page.pdf", kNozzleKey},
        Request{"/resources/Inkjet Printer Nozzle Test Page.pdf", kNozzleKey},
        Request{"//resources//Inkjet%20Printer%20Nozzle%20Test%20Page.pdf", kNozzleKey},
        // Anything not carried gets the main page: a document only on disk, a missing script,
        // and every way out of the assets.
        Request{"/resources/Only%20On%20Disk.pdf", "/index.html"},
        Request{"/assets/missing.js", "/index.html"},
        Request{"/../CMakeLists.txt", "/index.html"},
        Request{"/%2e%2e/%2e%2e/etc/passwd", "/index.html"},
        Request{"/%2F..%2F..%2Fetc%2Fpasswd", "/index.html"},
        Request{"/%ff%fe", "/index.html"}, Request{"/%", "/index.html"},
        Request{"//", "/index.html"}));

// NOZZLE_PAGE_PATH is a second build-defined path, so the served copy must also equal that
// document and the two cannot diverge.
TEST(ServeAsset, TheNozzlePageIsTheRepositorysDocument) {
  const auto served = serve_asset("/resources/Inkjet%20Printer%20Nozzle%20Test%20Page.pdf");
  EXPECT_EQ(served.content_type, "application/pdf");
  EXPECT_EQ(served.bytes, read_text_file(NOZZLE_PAGE_PATH));
}

// content_type_for goes by the exact extension, so ".jsx" is not ".js" and no extension is
// octet-stream; every carried key must map to a known type.
TEST(ServeAsset, ContentTypeByKind) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"/index.html", "text/html"},          {"/assets/a-1.js", "text/javascript"},
      {"/assets/a-1.css", "text/css"},       {"/icon.png", "image/png"},
      {"/r/x y.pdf", "application/pdf"},     {"/assets/pdfium-1.wasm", "application/wasm"},
      {"/a.json", "application/json"},       {"/a.svg", "image/svg+xml"},
      {"/a", "application/octet-stream"},    {"/a.jsx", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(content_type_for(key), type) << key;
  for (const auto key : asset_keys()) {
    EXPECT_NE(content_type_for(key), "application/octet-stream") << key;
  }
}

// The candidates in order are the decoded path with runs of slashes collapsed and any trailing
// slash dropped, then that path plus ".html", then plus "/index.html", and finally "/index.html"
// as the fallback. "/" itself becomes "/index.html" first, which is why its other variants look
// odd. An invalid UTF-8 byte left by decoding becomes U+FFFD (EF BF BD).
TEST(RequestPath, CandidateKeysInOrder) {
  using Keys = std::vector<std::string>;
  EXPECT_EQ(candidate_asset_keys("/"),
            (Keys{"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}));
  EXPECT_EQ(candidate_asset_keys("/settings/"),
            (Keys{"/settings", "/settings.html", "/settings/index.html", "/index.html"}));
  EXPECT_EQ(candidate_asset_keys("/a%20b//c"),
            (Keys{"/a b/c", "/a b/c.html", "/a b/c/index.html", "/index.html"}));
  EXPECT_EQ(candidate_asset_keys("/%C3%A9"),
            (Keys{"/\xC3\xA9", "/\xC3\xA9.html", "/\xC3\xA9/index.html", "/index.html"}));
  EXPECT_EQ(candidate_asset_keys("/%FF").front(), "/\xEF\xBF\xBD");
}

// Only a % followed by two hex digits, in either case, is decoded, and anything else stays
// literal: "%%41" keeps the first % and turns %41 into "A". "%00" yields a real NUL byte, so the
// result is not usable as a C string.
TEST(RequestPath, PercentDecoding) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a%20b", "a b"}, {"%41%62", "Ab"},   {"%2f", "/"},  {"%", "%"},      {"%4", "%4"},
      {"%zz", "%zz"},   {"%%41", "%A"},     {"100%", "100%"}, {"%4g1", "%4g1"},
      {std::string("%00x"), std::string("\0x", 2)},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percent_decode(in), out) << in;
}

// Compresses with the encoder's default settings into a buffer sized by
// BrotliEncoderMaxCompressedSize plus a margin. size goes in as the buffer's capacity and comes
// out as the compressed length, hence the resize.
std::string compress(const std::string& data) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 16, '\0');
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(
      BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
      reinterpret_cast<const std::uint8_t*>(data.data()), &size,
      reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

TEST(BrotliDecompress, WholeStreamsOnly) {
  // Pseudo-random bytes hardly compress, so both sides span many 4096-byte buffers.
  std::string large(30000, '\0');
  std::uint32_t state = 12345;
  // A linear congruential generator whose state's top byte becomes each character.
  for (auto& c : large) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  const auto packed = compress(large);
  // This is a precondition of the test rather than a property of brotli_decompress.
  ASSERT_GT(packed.size(), 4096u);  // several input buffers' worth
  EXPECT_EQ(brotli_decompress(packed), large);
  // An empty input round-trips to empty; this is different from an empty stream, which is rejected
  // below.
  EXPECT_EQ(brotli_decompress(compress("")), "");

  // brotli_decompress accepts only a complete stream with nothing after it: dropping even one
  // byte, cutting the stream in half, trailing junk, empty input and non-brotli text all give
  // nullopt.
  EXPECT_EQ(brotli_decompress(packed.substr(0, packed.size() - 1)), std::nullopt);
  EXPECT_EQ(brotli_decompress(packed.substr(0, packed.size() / 2)), std::nullopt);
  EXPECT_EQ(brotli_decompress(packed + "x"), std::nullopt);
  EXPECT_EQ(brotli_decompress(""), std::nullopt);
  EXPECT_EQ(brotli_decompress("not a brotli stream at all"), std::nullopt);
}

}  // namespace
}  // namespace tavelin::testing
