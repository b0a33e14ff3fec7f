#!/usr/bin/env python3
# A local FTP server for the FTP client's tests: 127.0.0.1, a port the system picks, one
# user with every right over the given folder. Prints the port on its first line, then
# serves until it is terminated.
# Usage: ftp_live_server.py ROOT USER PASSWORD
# With KOVRA_FTP_SEND_LIMIT set (bytes a second) downloads are slowed to that rate, so that
# a test can act in the middle of one. With KOVRA_FTP_NO_PASSIVE set the server refuses
# passive data connections, as a server behind some firewalls does. With KOVRA_FTP_REST_ANY_TYPE
# set it takes a restart marker in either type, as vsftpd does (so the login's probe finds it
# can resume), and refuses to resume an ASCII transfer. With KOVRA_FTP_READ_FAILS set every
# RETR is begun (150) and then refused (550), as by a server that cannot read the file. With
# KOVRA_FTP_STALL_AFTER set (bytes) every download sends that much of its file and then stops
# sending without closing its data connection; the client's close is answered with 426. With
# KOVRA_FTP_APPEND_AFTER_SIZE set its text is appended to the file after each SIZE reply, as to a
# log being written between SIZE and RETR. With KOVRA_FTP_IGNORE_REST set to "once" or "always"
# the server takes a restart marker (350) and sends the file from its first byte all the same,
# at the first resumed download or at every one. With KOVRA_FTP_BREAK_PASSIVE_AFTER set (bytes)
# every download over a passive data connection sends that much, then the server closes the
# connection and answers 426.
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, user, password = sys.argv[1:4]
    logging.basicConfig(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")

    class Handler(FTPHandler):
        pass

    if os.environ.get("KOVRA_FTP_NO_PASSIVE"):
        def refuse_passive(self, line):
            self.respond("502 Passive mode not allowed here.")

        Handler.ftp_PASV = refuse_passive
        Handler.ftp_EPSV = refuse_passive

    if os.environ.get("KOVRA_FTP_REST_ANY_TYPE"):
        def rest_in_any_type(self, line):
            kept = self._current_type
            self._current_type = "i"
            try:
                FTPHandler.ftp_REST(self, line)
            finally:
                self._current_type = kept

        def retr_not_resumed_in_ascii(self, file):
            if self._restart_position and self._current_type == "a":
                self._restart_position = 0
                self.respond("550 No support for resume of ASCII transfer.")
                return
            FTPHandler.ftp_RETR(self, file)

        Handler.ftp_REST = rest_in_any_type
        Handler.ftp_RETR = retr_not_resumed_in_ascii

    if os.environ.get("KOVRA_FTP_READ_FAILS"):
        def retr_fails(self, file):
            self._restart_position = 0
            self.respond("150 File status okay. About to open data connection.")
            self.respond("550 Could not read the file.")

        Handler.ftp_RETR = retr_fails

    appended = os.environ.get("KOVRA_FTP_APPEND_AFTER_SIZE", "").encode()
    if appended:
        def size_then_append(self, path):
            FTPHandler.ftp_SIZE(self, path)
            if os.path.isfile(path):
                with open(path, "ab") as log:
                    log.write(appended)

        Handler.ftp_SIZE = size_then_append

    ignore_rest = os.environ.get("KOVRA_FTP_IGNORE_REST", "")
    if ignore_rest:
        retr = Handler.ftp_RETR
        ignored = []

        def retr_from_the_start(self, file):
            if self._restart_position and (ignore_rest == "always" or not ignored):
                ignored.append(self._restart_position)
                self._restart_position = 0
            return retr(self, file)

        Handler.ftp_RETR = retr_from_the_start

    break_after = int(os.environ.get("KOVRA_FTP_BREAK_PASSIVE_AFTER", "0"))
    if break_after > 0:
        def remembering(passive, command):
            def run(self, line):
                self.kovra_passive = passive
                return command(self, line)
            return run

        for name, passive in (("ftp_PASV", True), ("ftp_EPSV", True), ("ftp_PORT", False), ("ftp_EPRT", False)):
            setattr(Handler, name, remembering(passive, getattr(Handler, name)))

    Handler.authorizer = authorizer
    Handler.banner = "Kovra test server ready."
    # A refused password is answered at once, so retries do not wait on the server.
    Handler.auth_failed_timeout = 0
    send_limit = int(os.environ.get("KOVRA_FTP_SEND_LIMIT", "0"))
    if send_limit > 0:
        class SlowData(ThrottledDTPHandler):
            write_limit = send_limit

        Handler.dtp_handler = SlowData
    stall_after = int(os.environ.get("KOVRA_FTP_STALL_AFTER", "0"))
    if stall_after > 0:
        class StallingData(DTPHandler):
            stalled = False

            def use_sendfile(self):
                return False

            def send(self, data):
                left = stall_after - self.tot_bytes_sent
                if left <= 0:
                    # Nothing more is written; only the client's close is still watched.
                    self.stalled = True
                    self.modify_ioloop_events(self.ioloop.READ)
                    return 0
                return DTPHandler.send(self, data[:left])

            def readable(self):
                return self.stalled or DTPHandler.readable(self)

        Handler.dtp_handler = StallingData
    if break_after > 0:
        class BreakingData(DTPHandler):
            breaking = False

            def use_sendfile(self):
                return False

            def send(self, data):
                if not getattr(self.cmd_channel, "kovra_passive", False):
                    return DTPHandler.send(self, data)
                left = break_after - self.tot_bytes_sent
                if left > 0:
                    return DTPHandler.send(self, data[:left])
                if not self.breaking:
                    self.breaking = True
                    self._resp = ("426 Connection closed; transfer aborted.", logging.debug)
                    self.ioloop.call_later(0, self.close)
                return 0

        Handler.dtp_handler = BreakingData
    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
