# Nothing: the Debian packages are made from debian/ by dpkg-buildpackage.
