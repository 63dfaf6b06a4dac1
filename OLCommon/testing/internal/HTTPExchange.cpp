/*
 * Takes one HTTP/1.x request off a TLS connection and sends one answer back, keeping nothing
 * between calls. readRequest gathers bytes until the blank line that closes the head, has
 * parseHead split it into request line and fields, then reads as many body bytes as Content-Length
 * declares. Refusals travel as errors whose code is the status to answer with, or 0 when the peer
 * has gone and no answer can reach it. writeResponse is independent of the reading side, so the
 * caller turns a refusal into an answer.
 */
#include "OLCommon/testing/internal/HTTPExchange.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace olcommon::testing::internal {
namespace {

// 65,536 bytes. It is compared before a read, so a head that ends inside the next chunk of up to
// 16,384 bytes is still taken.
constexpr std::size_t kLargestHead = 64 << 10;
// 67,108,864 bytes, compared with the declared length before the rest of the body is read.
constexpr std::size_t kLargestBody = 64 << 20;

foundation::Error refusal(long status, std::string description) {
  return {kHTTPRefusalDomain, status, std::move(description)};
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The characters HTTP allows in a method or field name; empty text is not a token. The unsigned
// parameter matters, since std::isalnum is undefined for negative values.
bool isToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

// Digits only: a sign, a space or empty text gives nothing. The limit of twelve digits keeps
// std::stoull from overflowing and throwing; "0042" gives 42.
std::optional<std::size_t> decimal(std::string_view text) {
  if (text.empty() || text.size() > 12 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return std::nullopt;
  }
  return std::stoull(std::string(text));
}

// The request line and fields of `head` (without its final blank line).
foundation::Result<HTTPRequest> parseHead(std::string_view head) {
  HTTPRequest request;
  const std::size_t lineEnd = head.find("\r\n");
  const std::string_view line = head.substr(0, lineEnd);
  // In "GET /a HTTP/1.1" the spaces are at 3 and 6, which leaves "/a" as the target. Equal
  // positions mean a single space, so one of the three parts is missing.
  const std::size_t firstSpace = line.find(' '), lastSpace = line.rfind(' ');
  if (firstSpace == std::string_view::npos || firstSpace == lastSpace || !line.substr(lastSpace + 1).starts_with("HTTP/1.")) {
    return refusal(400, "malformed request line");
  }
  request.method = line.substr(0, firstSpace);
  request.target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
  // Cutting at the outer spaces leaves extra ones in the target: "GET /a b HTTP/1.1" yields "/a b"
  // and is refused here.
  if (!isToken(request.method) || request.target.empty() || request.target.find(' ') != std::string::npos) {
    return refusal(400, "malformed request line");
  }
  std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
  while (!rest.empty()) {
    // The last field has no line end of its own, because the caller cut the head before the blank
    // line. Both std::min calls serve that case: the first replaces npos, the second stops the
    // skip of two at the end of the text.
    const std::size_t end = std::min(rest.find("\r\n"), rest.size());
    const std::string_view field = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 2, rest.size()));
    const std::size_t colon = field.find(':');
    // The name is not trimmed first, so "Host : a" and a continuation line that starts with a
    // space are both refused.
    if (colon == std::string_view::npos || !isToken(field.substr(0, colon))) return refusal(400, "malformed field");
    request.headers.emplace_back(std::string(field.substr(0, colon)), std::string(trimmed(field.substr(colon + 1))));
  }
  return request;
}

bool sameText(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 413: return "Content Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

}  // namespace

foundation::Result<HTTPRequest> readRequest(TLSConnection& connection) {
  std::string received;
  std::array<char, 16384> chunk;
  std::size_t headEnd;
  // The search covers all bytes so far, so a blank line split between two reads is still found.
  while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
    if (received.size() > kLargestHead) return refusal(413, "request head too large");
    const std::size_t got = connection.read(chunk.data(), chunk.size());
    if (got == 0) return refusal(0, "connection ended");
    received.append(chunk.data(), got);
  }
  foundation::Result<HTTPRequest> parsed = parseHead(std::string_view(received).substr(0, headEnd));
  if (!parsed) return parsed;
  // A reference into `parsed`: the body filled in below is part of what is returned.
  HTTPRequest& request = parsed.value();
  // Checked before Content-Length, because under a transfer coding that field would not tell where
  // the body ends.
  if (network::headerValue(request.headers, "Transfer-Encoding")) return refusal(501, "transfer codings are not taken");
  std::size_t length = 0;
  if (std::optional<std::string> field = network::headerValue(request.headers, "Content-Length")) {
    std::optional<std::size_t> parsedLength = decimal(*field);
    if (!parsedLength) return refusal(400, "malformed Content-Length");
    if (*parsedLength > kLargestBody) return refusal(413, "body too large");
    length = *parsedLength;
  }
  // Skips the four bytes of the blank line; the reads for the head may already have brought some
  // or all of the body.
  request.body = received.substr(headEnd + 4);
  const std::optional<std::string> expect = network::headerValue(request.headers, "Expect");
  // The interim answer goes out only while body bytes are outstanding; a client that has sent them
  // all is not waiting for it.
  if (expect && sameText(*expect, "100-continue") && request.body.size() < length &&
      !connection.writeAll("HTTP/1.1 100 Continue\r\n\r\n")) {
    return refusal(0, "connection ended");
  }
  while (request.body.size() < length) {
    const std::size_t got = connection.read(chunk.data(), std::min(chunk.size(), length - request.body.size()));
    if (got == 0) return refusal(0, "connection ended");
    request.body.append(chunk.data(), got);
  }
  // Cuts off bytes that arrived after the declared body; without Content-Length the body becomes
  // empty.
  request.body.resize(length);
  return parsed;
}

bool writeResponse(TLSConnection& connection, int status, std::string_view contentType, std::string_view body,
                   bool keepOpen) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
  if (!contentType.empty()) head += "Content-Type: " + std::string(contentType) + "\r\n";
  // The length is written even when it is 0, so that on a connection kept open the client knows
  // where the answer ends.
  head += "Content-Length: " + std::to_string(body.size()) + (keepOpen ? "\r\n\r\n" : "\r\nConnection: close\r\n\r\n");
  // One write: a second small one would wait for the client's delayed acknowledgement of the first.
  return connection.writeAll(head + std::string(body));
}

}  // namespace olcommon::testing::internal
