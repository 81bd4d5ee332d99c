#!/usr/bin/perl
# True (exit code 0) when something listens on the Unix socket SOCKET: a connection is taken.
use strict;
use warnings;
use IO::Socket::UNIX;

exit(IO::Socket::UNIX->new(Peer => $ARGV[0]) ? 0 : 1);
