#!/usr/bin/perl
# The X server on $DISPLAY (a local one) tells its access control, as ListHosts answers it:
# prints the mode and the host list, in hex. Asked over the socket directly, as xhost would,
# with nothing but perl-base; dies when the server cannot be asked.
use strict;
use warnings;
use IO::Socket::UNIX;

my ($n) = ($ENV{DISPLAY} // "") =~ /^:(\d+)/ or die "no local display\n";
my $x = IO::Socket::UNIX->new(Peer => "/tmp/.X11-unix/X$n") or die "no connection\n";

sub take {
  my ($size, $got) = ($_[0], "");
  while (length($got) < $size) {
    read($x, my $more, $size - length($got)) or die "short read\n";
    $got .= $more;
  }
  return $got;
}

# The connection set-up: little-endian, protocol 11.0, no authorisation.
print $x pack("a1 x v v v v x2", "l", 11, 0, 0, 0);
my ($status, undef, undef, undef, $extra) = unpack("C C v v v", take(8));
take($extra * 4);
$status == 1 or die "refused\n";
# ListHosts.
print $x pack("C x v", 110, 1);
my ($type, $mode, undef, $length, $count) = unpack("C C v V v", take(32));
$type == 1 or die "no reply\n";
print "mode $mode, $count hosts: ", unpack("H*", take($length * 4)), "\n";
