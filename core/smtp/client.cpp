#include "core/smtp/client.hpp"

#include <apr_time.h>

#include <algorithm>
#include <cctype>

#include "core/log_channel.hpp"
#include "core/smtp/channel.hpp"
#include "core/text.hpp"
#include "platform/console.hpp"

namespace bv::core::smtp {

namespace {

// The length limit is tested before each receive, so pending_ can pass longest_reply by less than
// this amount.
constexpr std::size_t receive_size = 4095;
// A reply longer than this is not a mail server's: the dialogue is given up.
constexpr std::size_t longest_reply = 64 * 1024;
constexpr const char* mailer = "BV.SMTP.Client by Kestrovan.";

// A text bound for a header or a command line: a CR or LF in it would start a new one.
std::string one_line(std::string text) {
    // Removing the breaks joins the pieces: "a\r\nb" becomes "ab", so the text stays within its
    // own header or command.
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

// Line breaks as CR LF, and a second '.' before a line's leading '.', so no line of the body can end
// the message early.
std::string prepare_body(const std::string& body) {
    // For example "a\n.b" becomes "a\r\n..b"; the receiving server takes the added dot away again.
    std::string out;
    out.reserve(body.size() + body.size() / 16);
    // True at the start because the body follows the header's blank line, so a dot as its very
    // first character must be doubled too.
    bool line_start = true;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            // A CR LF pair is one break: its LF is skipped here, or it would give a second, empty
            // line.
            if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n')
                ++i;
            line_start = true;
            continue;
        }
        if (line_start && c == '.')
            out += '.';
        out += c;
        line_start = false;
    }
    return out;
}

// The end of the first whole reply in text (one line, or "ddd-" lines up to the last "ddd " line), or
// npos while it is incomplete.
std::size_t reply_end(const std::string& text) {
    // For "250-A\r\n250 B\r\n" the first line continues, so start moves to 7; the second does not,
    // and the answer is 14, just past its LF.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            return std::string::npos;
        // The length test comes first so that the four characters read all belong to this line. A
        // line of any other shape, even an empty one, ends the reply.
        const bool continued = end - start >= 4 && std::isdigit(static_cast<unsigned char>(text[start])) &&
                               std::isdigit(static_cast<unsigned char>(text[start + 1])) &&
                               std::isdigit(static_cast<unsigned char>(text[start + 2])) &&
                               text[start + 3] == '-';
        start = end + 1;
        if (!continued)
            return start;
    }
}

// Reads the leading digits, at most nine so the int cannot overflow. A reply that starts with no
// digit gives 0, which accepted refuses.
int reply_code(const std::string& reply) {
    int code = 0;
    for (std::size_t i = 0; i < reply.size() && i < 9 && std::isdigit(static_cast<unsigned char>(reply[i]));
         ++i)
        code = code * 10 + (reply[i] - '0');
    return code;
}

// One list serves every command, so a code can pass here and still be wrong for the step. Callers
// that need a certain answer compare it themselves: 220 for STARTTLS, 334 during log-in, 354 for
// DATA.
bool accepted(int code) {
    switch (code) {
        case 211:
        case 214:
        case 220:
        case 221:
        case 235:
        case 250:
        case 251:
        case 334:
        case 354:
            return true;
        default:
            return false;
    }
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The keywords of a multi-line EHLO reply, in upper case, without the greeting line.
std::vector<std::string> ehlo_keywords(const std::string& reply) {
    // "250-mx\r\n250-Size 100\r\n250 STARTTLS\r\n" gives SIZE and STARTTLS: the first line is
    // passed over, and parameters after a space are cut off.
    std::vector<std::string> keywords;
    std::size_t start = reply.find('\n');
    while (start != std::string::npos && start + 1 < reply.size()) {
        ++start;
        const std::size_t end = reply.find('\n', start);
        std::string line = reply.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The first four characters are the code and its separator; a line with nothing after them
        // holds no keyword.
        if (line.size() > 4) {
            line = line.substr(4);
            keywords.push_back(upper(line.substr(0, line.find_first_of(" \r"))));
        }
        start = end;
    }
    return keywords;
}

}  // namespace

client::client() = default;

// A client destroyed while connected still says QUIT, so destruction can wait for the server's
// reply up to the time-out.
client::~client() {
    if (connected_ || channel_)
        disconnect();
}

bool client::add_recipient(const std::string& address, const std::string& name) {
    if (address.empty())
        return false;
    to_.push_back({one_line(name), one_line(address)});
    return true;
}

void client::fail(const std::string& text) {
    platform::console::write(platform::console::stream::error, "client: " + text + "\n");
    failed_ = true;
}

// Leaves failed_ alone, so the failure that led here stays visible. pending_ is emptied because
// bytes from this connection must not be read as replies on the next.
void client::drop_connection() {
    if (channel_)
        channel_->close();
    channel_.reset();
    connected_ = false;
    pending_.clear();
}

void client::send_line(const std::string& text, bool traced) {
    if (!channel_) {
        failed_ = true;
        return;
    }
    if (traced)
        out << ("client: " + text + "\n");
    if (!channel_->send(text)) {
        // The error text belongs to the channel, so it is reported before drop_connection destroys
        // it.
        fail(channel_->error());
        drop_connection();
    }
}

int client::read_reply(bool final_dot) {
    last_reply_.clear();
    if (!channel_) {
        failed_ = true;
        return 0;
    }
    // One deadline covers the whole reply, so a server that sends a few bytes at a time cannot
    // stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t end;
    // A reply already complete in pending_ is taken without touching the socket, as when two
    // replies arrived together.
    while ((end = reply_end(pending_)) == std::string::npos) {
        if (pending_.size() >= longest_reply) {
            fail("The server's reply is too long");
            drop_connection();
            return 0;
        }
        if (!channel_->receive(pending_, receive_size, deadline)) {
            fail(channel_->error());
            drop_connection();
            return 0;
        }
    }
    last_reply_ = pending_.substr(0, end);
    pending_.erase(0, end);
    out << ("server: " + last_reply_ + "\n");
    const int code = reply_code(last_reply_);
    // After the final dot only 250 means the message was taken; other codes from the accepted list
    // do not.
    if (final_dot ? code != 250 : !accepted(code))
        failed_ = true;
    return code;
}

bool client::start_tls(const std::string& host) {
    if (channel_->start_tls(host))
        return true;
    fail(channel_->error());
    drop_connection();
    return false;
}

bool client::greet(const std::string& host, const std::string& local_name) {
    read_reply();
    // Saved after the greeting was read, so a failure there survives when the EHLO refusal is
    // forgiven below.
    const bool failed_before = failed_;
    send_line("EHLO " + local_name + "\r\n");
    int code = read_reply();
    std::vector<std::string> capabilities;
    // A 5xx answer means the server does not know EHLO. That is no failure as long as HELO works,
    // and without keywords no STARTTLS is tried.
    if (code >= 500 && code < 600) {
        failed_ = failed_before;
        send_line("HELO " + local_name + "\r\n");
        read_reply();
    } else {
        capabilities = ehlo_keywords(last_reply_);
    }
    // One test is enough for all the exchanges above, because none of them brings a lost channel
    // back.
    if (!channel_)
        return false;
    if (channel_->secure() ||
        std::find(capabilities.begin(), capabilities.end(), "STARTTLS") == capabilities.end())
        return true;

    const bool plain_failed = failed_;
    send_line("STARTTLS\r\n");
    code = read_reply();
    if (!channel_)
        return false;
    if (code != 220) {
        // Refused: the connection stays as a server without TLS would leave it.
        failed_ = plain_failed;
        return true;
    }
    // Whatever arrived before the handshake was not protected by it.
    pending_.clear();
    if (!start_tls(host))
        return false;
    // The session starts afresh after the handshake, so the client has to introduce itself again.
    // The new keywords are not needed: TLS is already on.
    send_line("EHLO " + local_name + "\r\n");
    read_reply();
    return channel_ != nullptr;
}

bool client::connect(const std::string& host, std::uint16_t port) {
    if (connected_ || channel_)
        disconnect();
    failed_ = false;
    channel_ = std::make_unique<channel>(timeout, stop);
    std::string local_name;
    if (!channel_->open(host, port) || !channel_->local_name(local_name)) {
        fail(channel_->error());
        channel_.reset();
        return false;
    }
    if (port == 465 && !start_tls(host))
        return false;
    if (!greet(host, one_line(local_name)))
        return false;
    connected_ = true;
    return true;
}

std::string client::format_header() const {
    if (to_.empty()) {
        platform::console::write(platform::console::stream::error,
                                 "client: No message recipients available!\n");
        return {};
    }
    // Writes entries as name<address> with commas between, for example A<a>,B<b>; an empty name
    // leaves just the bracketed address.
    const auto join = [](const std::vector<recipient>& list) {
        std::string text;
        for (const auto& entry : list)
            text += (text.empty() ? "" : ",") + entry.name + "<" + entry.address + ">";
        return text;
    };
    char date[APR_RFC822_DATE_LEN];
    apr_rfc822_date(date, apr_time_now());

    std::string header = std::string("DATE: ") + date + "\r\n";
    header += "FROM: " + one_line(sender_name) + " <" + one_line(sender_address) + ">\r\n";
    header += "To: " + join(to_) + "\r\n";
    if (!cc_.empty())
        header += "Cc: " + join(cc_) + "\r\n";
    header += "Subject: " + one_line(subject) + "\r\n";
    header += std::string("X-Mailer: ") + mailer + "\r\n";
    header += "Reply-To: " + one_line(reply_to_address) + "\r\n";
    header += "MIME-Version: 1.0\r\nContent-type: text/plain; charset=US-ASCII\r\n";
    // The blank line ends the header; what follows it is body.
    header += "\r\n";
    return header;
}

bool client::send() {
    const std::string from = one_line(sender_address);
    if (from.empty()) {
        platform::console::write(platform::console::stream::output,
                                 "Please specifiy a sender email address\r\n");
        return false;
    }
    // An empty header is how format_header reports that there are no "To" recipients; this is
    // settled before anything is sent.
    const std::string header = format_header();
    if (header.empty()) {
        platform::console::write(platform::console::stream::error,
                                 "client: Failed to format message header\r\n\n");
        return false;
    }
    if (!channel_) {
        failed_ = true;
        return false;
    }

    if (auth_method == 1 || auth_method == 2) {
        if (!channel_->secure()) {
            fail("Will not log in: the connection to the server is not encrypted");
            return false;
        }
        // The log-in lines carry the credentials: none of them is traced. Each goes out only when the
        // server asks for it (334): after a refusal the server would take it for a command and echo
        // it in its error reply, which is traced, and in its own logs.
        const auto asked = [this] {
            const int code = read_reply();
            if (code != 334)
                failed_ = true;
            return code == 334;
        };
        if (auth_method == 1) {
            send_line("AUTH LOGIN\r\n", false);
            if (asked()) {
                send_line(base64_encode(user_name) + "\r\n", false);
                if (asked()) {
                    send_line(base64_encode(password) + "\r\n", false);
                    read_reply();
                }
            }
        } else {
            send_line("AUTH PLAIN\r\n", false);
            if (asked()) {
                // The three parts are an empty identity, the user name and the password, parted by
                // NUL bytes. The NULs are added as characters, since a "\0" literal would be read
                // as an empty string.
                send_line(base64_encode(std::string(1, '\0') + user_name + '\0' + password) + "\r\n", false);
                read_reply();
            }
        }
    }

    send_line("MAIL FROM: <" + from + ">\r\n");
    read_reply();
    // A refused recipient sets failed_ but does not stop the loop. The message can therefore reach
    // the others although send answers false.
    for (const auto* list : {&to_, &cc_, &bcc_}) {
        for (const auto& entry : *list) {
            send_line("RCPT TO: <" + entry.address + ">\r\n");
            read_reply();
        }
    }
    send_line("DATA\r\n");
    if (read_reply() != 354) {
        // Without the server's go-ahead the body's lines would be taken as commands.
        failed_ = true;
        return false;
    }
    send_line(header);
    send_line(prepare_body(body));
    // The leading CR LF closes the body's last line, so the dot stands alone on its line even when
    // the body has no final break.
    send_line("\r\n.\r\n");
    read_reply(true);
    return !failed_;
}

void client::disconnect() {
    // QUIT is sent only after a completed greeting; a connection given up earlier is just closed.
    if (channel_ && connected_) {
        send_line("QUIT\r\n");
        read_reply();
    }
    drop_connection();
    connected_ = false;
    // Cleared last, because the QUIT exchange above may itself set it.
    failed_ = false;
}

}  // namespace bv::core::smtp
