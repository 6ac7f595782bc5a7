/*
 * Reads the list of brokers from an XML file and checks it before use. LoadData brings in the
 * bytes under a size limit and gives them to ParseData, which lets Reader build a tree of Nodes
 * and then turns each <broker> element into a CBrokerInfo. A failed load leaves the list empty,
 * m_bLoaded false and the reason in m_strError. The input is parsed as UTF-8, while broker names,
 * ids and investor ids are stored in GBK.
 */
#include "Hubdesk/ServerData.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "wincompat/Codepage.h"
#include "wincompat/UserFolders.h"

namespace {

// A small reader for the broker list: elements, attributes, text, comments,
// the XML declaration and the five predefined entities plus character
// references. Anything else (a DOCTYPE, CDATA, an unclosed or crossed tag)
// is an error with its line.
struct Node {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attrs;
  std::string text;
  std::vector<std::unique_ptr<Node>> children;
  int line = 0;
  const std::string* Attr(const char* key) const {
    for (const auto& a : attrs)
      if (a.first == key) return &a.second;
    return nullptr;
  }
};

// Recursive descent over one string, with i_ as the position and line_ as its line. A failing step
// records its reason through Error and clears ok_; callers test ok_ and return null up to
// Document. Nothing is reset, so one Reader parses one text.
class Reader {
 public:
  explicit Reader(const std::string& s) : s_(s) {}

  // Returns the root element, or null with *error set. Only space and comments may follow the
  // root.
  std::unique_ptr<Node> Document(std::string* error) {
    SkipMisc();
    if (!ok_) return Fail(error);
    if (At("<?xml")) {
      const std::size_t end = s_.find("?>", i_);
      if (end == std::string::npos) return Fail(error, "XML 声明没有结束");
      Advance(end + 2 - i_);
    }
    SkipMisc();
    if (!ok_) return Fail(error);
    if (!At("<")) return Fail(error, "文件中没有元素");
    auto root = Element(0);
    if (!ok_) return Fail(error);
    SkipMisc();
    if (!ok_) return Fail(error);
    if (i_ < s_.size()) return Fail(error, "根元素之后还有内容");
    return root;
  }

 private:
  // Turns a failure into the message and null. A reason passed in counts only when none is
  // recorded yet, so the first cause is the one reported.
  std::unique_ptr<Node> Fail(std::string* error, const char* why = nullptr) {
    if (why != nullptr && why_.empty()) {
      why_ = why;
      whyLine_ = line_;
    }
    *error = "第 " + std::to_string(whyLine_) + " 行：" + why_;
    return nullptr;
  }
  void Error(const std::string& why) {
    if (ok_) {
      ok_ = false;
      why_ = why;
      whyLine_ = line_;
    }
  }
  // Near the end of the text compare sees a shorter piece and simply does not match. It needs i_
  // no larger than the size, which Advance and Name ensure.
  bool At(const char* t) const { return s_.compare(i_, std::strlen(t), t) == 0; }
  // Steps one character at a time to count line breaks. Name may move i_ directly because no name
  // character is a line break.
  void Advance(std::size_t n) {
    for (std::size_t k = 0; k < n && i_ < s_.size(); ++k, ++i_)
      if (s_[i_] == '\n') ++line_;
  }
  static bool Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  void SkipSpace() {
    while (i_ < s_.size() && Space(s_[i_])) Advance(1);
  }
  void SkipMisc() {
    for (;;) {
      SkipSpace();
      if (At("<!--")) {
        // The search starts behind the opening four characters, so "<!-->" does not close itself
        // with its own dashes.
        const std::size_t end = s_.find("-->", i_ + 4);
        if (end == std::string::npos) return Error("注释没有结束");
        Advance(end + 3 - i_);
      } else {
        return;
      }
    }
  }
  static bool NameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == ':';
  }
  // Takes ASCII names only. An empty name is an error, which also keeps the attribute loop in
  // Element from standing still on an odd character.
  std::string Name() {
    const std::size_t start = i_;
    while (i_ < s_.size() && NameChar(s_[i_])) ++i_;
    if (start == i_) Error("此处应为名称");
    return s_.substr(start, i_ - start);
  }
  // Text up to stop, entities resolved.
  std::string Chars(char stop) {
    std::string out;
    // Stops on the stop character without consuming it. Reaching the end of the text is no error
    // here, so callers check i_ afterwards.
    while (ok_ && i_ < s_.size() && s_[i_] != stop) {
      // With '<' as the stop this is element text, which a tag ends; with a quote it is an
      // attribute value, where '<' is not allowed.
      if (stop != '<' && s_[i_] == '<') {
        Error("属性值中有 '<'");
        break;
      }
      if (s_[i_] == '&') {
        const std::size_t semi = s_.find(';', i_);
        // The longest valid references, "&#x10FFFF;" and "&#1114111;", have their ';' at offset 9,
        // so the limit admits them and keeps a lone '&' from pairing with a distant ';'.
        if (semi == std::string::npos || semi - i_ > 10) {
          Error("单独的 '&'（请写作 &amp;）");
          break;
        }
        const std::string ent = s_.substr(i_ + 1, semi - i_ - 1);
        if (ent == "amp") out += '&';
        else if (ent == "lt") out += '<';
        else if (ent == "gt") out += '>';
        else if (ent == "quot") out += '"';
        else if (ent == "apos") out += '\'';
        else if (ent.size() > 1 && ent[0] == '#') {
          char* end = nullptr;
          errno = 0;
          // "&#x41;" is read from behind the 'x' in base 16 and "&#65;" from behind the '#' in
          // base 10; both give 'A'.
          const unsigned long cp = ent[1] == 'x' ? std::strtoul(ent.c_str() + 2, &end, 16)
                                                 : std::strtoul(ent.c_str() + 1, &end, 10);
          // Rejects overflow, trailing characters, zero, values beyond Unicode and the surrogate
          // range, which UTF-8 cannot carry. A bare "&#x;" converts to 0 and fails here too.
          if (errno != 0 || end == nullptr || *end != '\0' || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
            Error("无效的字符引用 &" + ent + ";");
            break;
          }
          Utf8(static_cast<unsigned>(cp), &out);
        } else {
          Error("未知的实体 &" + ent + ";");
          break;
        }
        // The resolved character is not scanned again: "&amp;lt;" yields the text "&lt;".
        Advance(semi + 1 - i_);
      } else {
        out += s_[i_];
        Advance(1);
      }
    }
    return out;
  }
  // Appends the code point in one to four bytes; 0x20AC, for example, becomes E2 82 AC.
  static void Utf8(unsigned cp, std::string* out) {
    if (cp < 0x80) {
      *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      *out += static_cast<char>(0xC0 | (cp >> 6));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *out += static_cast<char>(0xE0 | (cp >> 12));
      *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (cp >> 18));
      *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  // Expects i_ on the '<' and consumes the element through its end tag, calling itself for
  // children. Null is returned only with ok_ cleared.
  std::unique_ptr<Node> Element(int depth) {
    // The root has depth 0, so 33 levels are accepted; the bound keeps a deeply nested file from
    // exhausting the stack.
    if (depth > 32) {
      Error("元素嵌套过深");
      return nullptr;
    }
    auto node = std::make_unique<Node>();
    node->line = line_;
    Advance(1);  // '<'
    node->name = Name();
    while (ok_) {
      SkipSpace();
      if (i_ >= s_.size()) {
        Error("标签 <" + node->name + "> 没有结束");
        return nullptr;
      }
      if (At("/>")) {
        Advance(2);
        return node;
      }
      if (s_[i_] == '>') {
        Advance(1);
        break;
      }
      std::string key = Name();
      if (!ok_) return nullptr;
      SkipSpace();
      if (i_ >= s_.size() || s_[i_] != '=') {
        Error("属性 " + key + " 没有值");
        return nullptr;
      }
      Advance(1);
      SkipSpace();
      if (i_ >= s_.size() || (s_[i_] != '"' && s_[i_] != '\'')) {
        Error("属性 " + key + " 的值没有加引号");
        return nullptr;
      }
      const char quote = s_[i_];
      Advance(1);
      std::string value = Chars(quote);
      if (!ok_) return nullptr;
      if (i_ >= s_.size()) {
        Error("属性 " + key + " 的值没有结束");
        return nullptr;
      }
      Advance(1);
      if (node->Attr(key.c_str()) != nullptr) {
        Error("属性 " + key + " 重复");
        return nullptr;
      }
      node->attrs.emplace_back(std::move(key), std::move(value));
    }
    if (!ok_) return nullptr;
    // Content.
    while (ok_) {
      // Text is gathered across children and comments into one string: "a<b/>c" leaves "ac" in the
      // parent.
      node->text += Chars('<');
      if (!ok_) return nullptr;
      if (i_ >= s_.size()) {
        Error("<" + node->name + "> 没有结束");
        return nullptr;
      }
      if (At("<!--")) {
        // Also swallows white space behind the comment. An unclosed comment clears ok_, which ends
        // the loop.
        SkipMisc();
        continue;
      }
      if (At("</")) {
        Advance(2);
        const std::string end = Name();
        SkipSpace();
        if (!ok_ || end != node->name || i_ >= s_.size() || s_[i_] != '>') {
          Error("</" + end + "> 不能结束 <" + node->name + ">");
          return nullptr;
        }
        Advance(1);
        return node;
      }
      // Tested after "<!--", which begins with the same two characters.
      if (At("<!") || At("<?")) {
        Error("不支持声明和 CDATA");
        return nullptr;
      }
      auto child = Element(depth + 1);
      if (!ok_) return nullptr;
      node->children.push_back(std::move(child));
    }
    return nullptr;
  }

  // A reference, so the string must outlive the Reader; ParseData keeps it in a local variable.
  const std::string& s_;
  std::size_t i_ = 0;
  int line_ = 1;
  bool ok_ = true;
  std::string why_;
  int whyLine_ = 1;
};

// strchr also finds the terminating zero of its list, so zero bytes at either end are trimmed like
// spaces.
std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::strchr(" \t\r\n", s[b])) ++b;
  while (e > b && std::strchr(" \t\r\n", s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace

// Null for an index past the end. The pointer refers into m_vecBroker and is invalid after the
// next load.
const CBrokerInfo* CServerData::GetBroker(std::size_t index) const {
  return index < m_vecBroker.size() ? &m_vecBroker[index] : nullptr;
}

const CBrokerInfo* CServerData::FindBroker(const std::string& name) const {
  for (const CBrokerInfo& b : m_vecBroker)
    if (b.m_strName == name) return &b;
  return nullptr;
}

bool CServerData::LoadData(const std::string& path) {
  m_vecBroker.clear();
  m_bLoaded = false;
  const std::string shown = wincompat::Utf8ToGbk(path);
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) {
    m_strError = "经纪商列表 " + shown + " 无法读取：" + wincompat::Utf8ToGbk(wincompat::ReadErrnoText(errno));
    return false;
  }
  std::string text;
  char buf[65536];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) {
    text.append(buf, n);
    // Tested after each chunk, so the text never exceeds the limit by more than one 64 KiB buffer.
    if (text.size() > kMaxFileBytes) {
      m_strError = "经纪商列表 " + shown + " 超过 1 MiB";
      return false;
    }
  }
  // fread returns 0 both at the end and on an error; without this test a partly read list would go
  // on to the parser.
  if (std::ferror(f.get())) {
    m_strError = "经纪商列表 " + shown + " 无法读取";
    return false;
  }
  return ParseData(text, path);
}

bool CServerData::ParseData(const std::string& text, const std::string& name) {
  m_vecBroker.clear();
  m_bLoaded = false;
  const std::string shown = wincompat::Utf8ToGbk(name);
  auto fail = [&](const std::string& why) {
    m_vecBroker.clear();
    m_strError = "经纪商列表 " + shown + " 无效：" + why;
    return false;
  };
  std::string error;
  std::string body = text;
  // Reader does not treat a byte order mark as space and would report that the file has no
  // element.
  if (body.compare(0, 3, "\xEF\xBB\xBF") == 0) body.erase(0, 3);
  auto root = Reader(body).Document(&error);
  if (!root) return fail(error);
  if (root->name != "brokers") return fail("根元素是 <" + root->name + ">，应为 <brokers>");
  for (const auto& child : root->children) {
    const std::string line = "第 " + std::to_string(child->line) + " 行：";
    if (child->name != "broker") return fail(line + "<brokers> 中不能有 <" + child->name + ">");
    CBrokerInfo b;
    const std::string* nm = child->Attr("name");
    const std::string* type = child->Attr("type");
    const std::string* id = child->Attr("id");
    if (nm == nullptr || Trim(*nm).empty()) return fail(line + "经纪商没有名称 (name)");
    b.m_strName = wincompat::Utf8ToGbk(Trim(*nm));
    if (type == nullptr) return fail(line + "经纪商 " + b.m_strName + " 没有类型 (type)");
    const std::string t = Trim(*type);
    // Comparing whole strings guarantees a single digit for the subtraction below: "3" gives 3,
    // while "03" and "13" are refused.
    if (t != "1" && t != "2" && t != "3" && t != "5")
      return fail(line + "经纪商 " + b.m_strName + " 的类型 " + wincompat::Utf8ToGbk(t) + " 无效（应为 1、2、3 或 5）");
    b.m_nClientType = t[0] - '0';
    if (id == nullptr || Trim(*id).empty()) return fail(line + "经纪商 " + b.m_strName + " 没有代码 (id)");
    b.m_strBrokerId = wincompat::Utf8ToGbk(Trim(*id));
    for (const auto& part : child->children) {
      const std::string value = Trim(part->text);
      if (!part->children.empty())
        return fail("第 " + std::to_string(part->line) + " 行：<" + part->name + "> 中不能有子元素");
      if (part->name == "trade" || part->name == "marketdata") {
        if (value.empty()) return fail("第 " + std::to_string(part->line) + " 行：<" + part->name + "> 为空");
        (part->name == "trade" ? b.m_vecTradeFront : b.m_vecMarketDataFront).push_back(value);
      } else if (part->name == "investor") {
        b.m_strInvestorId = wincompat::Utf8ToGbk(value);
      } else {
        return fail("第 " + std::to_string(part->line) + " 行：<broker> 中不能有 <" + part->name + ">");
      }
    }
    if (b.m_vecTradeFront.empty()) return fail(line + "经纪商 " + b.m_strName + " 没有交易前置 <trade>");
    if (b.m_vecMarketDataFront.empty()) return fail(line + "经纪商 " + b.m_strName + " 没有行情前置 <marketdata>");
    // Compares the trimmed, converted names, so " A " and "A" count as the same broker. It has to
    // precede the push_back, or the broker would find itself.
    if (FindBroker(b.m_strName) != nullptr) return fail(line + "经纪商 " + b.m_strName + " 重复");
    m_vecBroker.push_back(std::move(b));
  }
  m_strError.clear();
  m_bLoaded = true;
  return true;
}
