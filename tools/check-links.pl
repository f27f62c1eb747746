#!/usr/bin/perl
# Checks that every relative link in the Markdown files git tracks leads
# somewhere: to a file or folder of the tree, and where it names an anchor
# (#...), to a heading of that Markdown file, by the anchors GitHub makes of
# headings (lower case, punctuation dropped, blanks as hyphens, a repeated
# one numbered). Links in code are text, not links.
# Usage: tools/check-links.pl (from anywhere in the tree)
use strict;
use warnings;
use utf8;
use File::Basename qw(dirname);

chdir dirname(__FILE__) . '/..' or die "$!\n";
binmode STDERR, ':encoding(UTF-8)';
my @files = split /\0/, `git ls-files -z -- '*.md'`;
my (%anchors, $broken, $links);

# The Markdown outside code blocks and code spans, line by line.
sub prose_lines {
    my ($file) = @_;
    open my $in, '<:encoding(UTF-8)', $file or die "$file: $!\n";
    my ($fence, @lines);
    while (my $line = <$in>) {
        if ($line =~ /^\s*(```|~~~)/) { $fence = $fence ? undef : 1; push @lines, ''; next; }
        $line =~ s/`[^`]*`//g;
        push @lines, $fence ? '' : $line;
    }
    return @lines;
}

sub anchors_of {
    my ($file) = @_;
    return $anchors{$file} //= do {
        my (%seen, %set);
        for (prose_lines($file)) {
            next unless /^#{1,6}\s+(.*?)\s*#*\s*$/;
            (my $slug = lc $1) =~ s/[^\w\- ]//g;
            $slug =~ tr/ /-/;
            my $n = $seen{$slug}++;
            $set{$n ? "$slug-$n" : $slug} = 1;
        }
        \%set;
    };
}

for my $file (@files) {
    my $number = 0;
    for my $line (prose_lines($file)) {
        $number++;
        while ($line =~ /\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\)/g) {
            my $target = $1;
            next if $target =~ /^[a-z][a-z0-9+.-]*:/i;
            $links++;
            my ($path, $anchor) = split /#/, $target, 2;
            my $goal = $path eq '' ? $file : dirname($file) . "/$path";
            my $why = !-e $goal ? 'no such file'
                : defined $anchor && $goal =~ /\.md$/ && !anchors_of($goal)->{$anchor} ? 'no such heading'
                : next;
            print STDERR "$file:$number: $target: $why\n";
            $broken++;
        }
    }
}
die "links: $broken of $links relative links lead nowhere\n" if $broken;
print "links: all $links relative links in ", scalar @files, " Markdown files lead somewhere\n";
