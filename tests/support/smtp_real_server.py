#!/usr/bin/python3
"""A real SMTP server (aiosmtpd) for the tests of the SMTP client and of the test e-mail, on 127.0.0.1
at an ephemeral port.

Usage: smtp_real_server.py FOLDER [--cert CERT --key KEY] [--implicit-tls] [--port PORT]
                           [--refuse-mechanism NAME]
Writes the port it listens on to FOLDER/port, each message received to FOLDER/message-N.json,
each log-in attempt to FOLDER/auth.log and every reply it gives to FOLDER/replies.log. With a certificate it offers STARTTLS (or, with
--implicit-tls, speaks TLS from the start); log-in is accepted for the user "ann" with the password
"s3cret:pa55" only. Without one it offers log-in in the clear, so a test can see that a client
refuses to use it.
"""
import argparse
import asyncio
import json
import os
import socket
import ssl

from aiosmtpd.smtp import SMTP, AuthResult

USER = b"ann"
PASSWORD = b"s3cret:pa55"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--implicit-tls", action="store_true")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--refuse-mechanism", action="append", default=[])
    args = parser.parse_args()
    folder = args.folder
    count = [0]

    def note_auth(text):
        with open(os.path.join(folder, "auth.log"), "a") as log:
            log.write(text + "\n")

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = auth_data.login == USER and auth_data.password == PASSWORD
        note_auth("%s %s %s" % (mechanism, auth_data.login.decode(), "accepted" if ok else "refused"))
        # A refusal is left to aiosmtpd, which then answers 535.
        return AuthResult(success=ok, handled=False)

    class Recorder:
        async def handle_DATA(self, server, session, envelope):
            count[0] += 1
            record = {
                "mail_from": envelope.mail_from,
                "rcpt_tos": envelope.rcpt_tos,
                "content": envelope.original_content.decode("latin-1"),
                "tls": session.ssl is not None or args.implicit_tls,
                "authenticated": bool(session.authenticated),
            }
            path = os.path.join(folder, "message-%d.json" % count[0])
            with open(path + ".tmp", "w") as out:
                json.dump(record, out)
            os.rename(path + ".tmp", path)
            return "250 Message accepted for delivery"

    class Server(SMTP):
        async def smtp_AUTH(self, arg):
            note_auth("AUTH " + (arg or ""))
            return await super().smtp_AUTH(arg)

        async def push(self, status):
            with open(os.path.join(folder, "replies.log"), "a") as log:
                log.write((status if isinstance(status, str) else status.decode()) + "\n")
            return await super().push(status)

    context = None
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    def factory():
        return Server(
            Recorder(),
            hostname="localhost",
            tls_context=None if args.implicit_tls else context,
            authenticator=authenticator,
            auth_exclude_mechanism=args.refuse_mechanism,
            # Implicit TLS leaves aiosmtpd unaware of the encryption; the socket has it anyway.
            auth_require_tls=context is not None and not args.implicit_tls,
        )

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(8)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    loop.run_until_complete(
        loop.create_server(factory, sock=listener, ssl=context if args.implicit_tls else None))
    port_file = os.path.join(folder, "port")
    with open(port_file + ".tmp", "w") as out:
        out.write(str(listener.getsockname()[1]))
    os.rename(port_file + ".tmp", port_file)
    loop.run_forever()


if __name__ == "__main__":
    main()
