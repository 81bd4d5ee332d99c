#!/usr/bin/perl
# Turns docs/manual.md (and the files it includes) into the manual page, so that the page and
# the documentation are one text. Knows only the Markdown those files use: headings, paragraphs,
# fenced code, "- " lists, tables, images, `code`, **bold**, *emphasis* and links.
# Usage: markdown_to_man.pl MANUAL.md CHANGELOG OUTPUT
#   <!-- include NAME.md --> in MANUAL.md puts that file (beside it) there, its "#" as a section;
#   the date and version come from the changelog's newest entry, so a build repeats its page.
use strict;
use warnings;

my ($manual, $changelog, $output) = @ARGV;
die "usage: $0 MANUAL.md CHANGELOG OUTPUT\n" unless defined $output;
(my $folder = $manual) =~ s{[^/]*$}{};

my %months = (Jan => 1, Feb => 2, Mar => 3, Apr => 4, May => 5, Jun => 6,
              Jul => 7, Aug => 8, Sep => 9, Oct => 10, Nov => 11, Dec => 12);
my ($version, $date);
open(my $log, '<', $changelog) or die "$changelog: $!\n";
while (<$log>) {
  $version = $1 if !defined $version && /^\S+ \(([^)]+)\)/;
  if (/^ -- .*?  \w{3}, (\d{1,2}) (\w{3}) (\d{4})/) {
    $date = sprintf('%04d-%02d-%02d', $3, $months{$2}, $1);
    last;
  }
}
close($log);
die "$changelog: no dated entry\n" unless defined $version && defined $date;

my %included;  # files whose text is in the page: their links point inside it
sub read_lines {
  my ($path) = @_;
  open(my $in, '<', $path) or die "$path: $!\n";
  my @lines = <$in>;
  close($in);
  chomp(@lines);
  s/\r$// for @lines;
  utf8::decode($_) for @lines;
  return @lines;
}

# Roff escapes: a backslash, and every character beyond ASCII by its code point, so the page
# reads the same whatever encoding the formatter assumes.
sub escape {
  my ($text, $literal) = @_;
  $text =~ s/\\/\\e/g;
  $text =~ s/-/\\-/g if $literal;
  $text =~ s/([^\x00-\x7f])/sprintf('\\[u%04X]', ord($1))/ge;
  return $text;
}

sub link_text {
  my ($text, $target) = @_;
  return $text if $target =~ /^#/;
  my ($file) = $target =~ /^([^#]*)/;
  return $text if $included{$file};
  return "$text (see $target)" if $target =~ /^[a-z]+:/;
  return "$text (docs/$file)";
}

# Inline Markdown to roff; font is the font to return to after a span.
sub inline {
  my ($text, $font) = @_;
  my $out = '';
  while (length $text) {
    if ($text =~ s/^`([^`]+)`//) {
      $out .= '\fB' . escape($1, 1) . "\\f$font";
    } elsif ($text =~ s/^\*\*(.+?)\*\*//s) {
      $out .= '\fB' . inline($1, 'B') . "\\f$font";
    } elsif ($text =~ s/^\*([^*\s][^*]*)\*//) {
      $out .= '\fI' . inline($1, 'I') . "\\f$font";
    } elsif ($text =~ s/^\[([^\]]+)\]\(([^)\s]+)\)//) {
      $out .= inline(link_text($1, $2), $font);
    } elsif ($text =~ s/^([^`*\[]+|.)//s) {
      $out .= escape($1, 0);
    }
  }
  return $out;
}

# Lines of running text, converted together since a span may go on over a line's end; a line
# that starts with a control character would be read as a request.
sub text_lines {
  my $text = join("\n", map { s/^\s+//r } @_);
  my @roff = split(/\n/, inline($text, 'R'));
  s/^(['.])/\\&$1/ for @roff;
  return @roff;
}

sub cells {
  my ($row) = @_;
  $row =~ s/^\s*\|//;
  $row =~ s/\|\s*$//;
  return map { s/^\s+|\s+$//gr } split(/(?<!\\)\|/, $row);
}

my @page;
sub convert {
  my ($path, $shift) = @_;
  my @lines = read_lines($path);
  my $i = 0;
  while ($i < @lines) {
    my $line = $lines[$i];
    if ($line =~ /^<!-- include (\S+) -->$/) {
      convert("$folder$1", 0);
      ++$i;
    } elsif ($line =~ /^\s*$/ || $line =~ /^!\[/ || $line =~ /^<!--/) {
      ++$i;
    } elsif ($line =~ /^(#+) (.*)$/) {
      my $level = length($1) - $shift;
      my $title = $2;
      if ($level <= 0 && !@page) {
        # The page's title; the line after it is what the program is, for NAME.
        ++$i;
        ++$i while $lines[$i] =~ /^\s*$/;
        my $whatis = inline($lines[$i], 'R') =~ s/\\f[BIR]//gr;
        $whatis =~ s/ \\\[u2014\] / \\- /;
        push @page, ".TH TARVEL 1 $date \"Tarvel $version\" \"User Commands\"", '.SH NAME', $whatis;
      } elsif ($level <= 1) {
        push @page, '.SH "' . uc(inline($title, 'R') =~ s/\\f[BIR]//gr) . '"';
      } else {
        push @page, '.SS "' . (inline($title, 'R') =~ s/\\f[BIR]//gr) . '"';
      }
      ++$i;
    } elsif ($line =~ /^```/) {
      push @page, '.PP', '.RS 4', '.nf';
      ++$i;
      while ($i < @lines && $lines[$i] !~ /^```/) {
        my $code = escape($lines[$i], 1);
        $code = "\\&$code" if $code =~ /^['.]/ || $code eq '';
        push @page, $code;
        ++$i;
      }
      push @page, '.fi', '.RE';
      ++$i;
    } elsif ($line =~ /^\|/) {
      # A table becomes a list: the first columns name an entry, the last says what it is.
      my @head = cells($line);
      $i += 2;
      push @page, '.PP', text_lines(join(', ', @head[0 .. $#head - 1]) . ': ' . $head[-1] . '.')
        if @head > 2;
      while ($i < @lines && $lines[$i] =~ /^\|/) {
        my @row = cells($lines[$i]);
        push @page, '.TP', text_lines(join(', ', @row[0 .. $#row - 1])), text_lines($row[-1]);
        ++$i;
      }
    } elsif ($line =~ /^- (.*)$/) {
      my @item = ($1);
      ++$i;
      push @item, $lines[$i++] while $i < @lines && $lines[$i] =~ /^  \S/;
      push @page, '.IP \(bu 2', text_lines(@item);
    } else {
      my @paragraph;
      push @paragraph, $lines[$i++]
        while $i < @lines && $lines[$i] !~ /^\s*$/ && $lines[$i] !~ /^(#|```|\||- |!\[|<!--)/;
      push @page, '.PP', text_lines(@paragraph);
    }
  }
}

for my $line (read_lines($manual)) {
  $included{$1} = 1 if $line =~ /^<!-- include (\S+) -->$/;
}
(my $manual_name = $manual) =~ s{.*/}{};
$included{$manual_name} = 1;
convert($manual, 1);

open(my $out, '>', $output) or die "$output: $!\n";
print $out "$_\n" for @page;
close($out) or die "$output: $!\n";
