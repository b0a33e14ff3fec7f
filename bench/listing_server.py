#!/usr/bin/env python3
# A local FTP server whose every folder lists ENTRIES made-up log files (or, with "folders",
# sub-folders), for measuring what a large listing costs the client: 127.0.0.1, a port the
# system picks (printed on the first line), any user and password, passive data connections
# only. Serves until terminated.
# Usage: listing_server.py ENTRIES [folders]
import socket
import sys
import threading


def listing(entries, folders):
    for i in range(entries):
        if folders:
            yield b"drwxr-xr-x 1 www www 4096 Jan 02 2024 dir%08d\r\n" % i
        else:
            yield b"-rw-r--r-- 1 www www %d Jan 02 2024 ex%08d.log\r\n" % (1000 + i % 90000, i)


def serve(control, entries, folders):
    reader = control.makefile("rb")
    passive = None

    def reply(text):
        control.sendall(text.encode() + b"\r\n")

    reply("220 listing server ready")
    for raw in reader:
        line = raw.decode("latin-1").rstrip("\r\n")
        verb = line.split(" ", 1)[0].upper()
        if verb == "USER":
            reply("331 password please")
        elif verb == "PASS":
            reply("230 logged in")
        elif verb == "SYST":
            reply("215 UNIX Type: L8")
        elif verb == "REST":
            reply("350 restarting")
        elif verb == "PWD":
            reply('257 "/" is the current folder')
        elif verb in ("TYPE", "CWD", "NOOP"):
            reply("200 ok")
        elif verb == "PASV":
            passive = socket.socket()
            passive.bind(("127.0.0.1", 0))
            passive.listen(1)
            port = passive.getsockname()[1]
            reply("227 Entering Passive Mode (127,0,0,1,%d,%d)" % (port // 256, port % 256))
        elif verb in ("LIST", "NLST") and passive is not None:
            reply("150 here it comes")
            data, _ = passive.accept()
            passive.close()
            passive = None
            chunk = []
            for text in listing(entries, folders):
                chunk.append(text)
                if len(chunk) == 4096:
                    data.sendall(b"".join(chunk))
                    chunk = []
            data.sendall(b"".join(chunk))
            data.close()
            reply("226 listing sent")
        elif verb == "QUIT":
            reply("221 bye")
            break
        else:
            reply("502 not here")
    control.close()


def main():
    entries = int(sys.argv[1])
    folders = len(sys.argv) > 2 and sys.argv[2] == "folders"
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(4)
    print(server.getsockname()[1], flush=True)
    while True:
        control, _ = server.accept()
        threading.Thread(target=serve, args=(control, entries, folders), daemon=True).start()


if __name__ == "__main__":
    main()
